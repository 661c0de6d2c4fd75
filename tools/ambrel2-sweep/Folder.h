#pragma once
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Definition.h"

namespace ambrel::sweep {

namespace fs = std::filesystem;

// The layout of a sweep folder.
struct SweepFolder {
    fs::path Root;

    fs::path DefinitionFile() const { return Root / "sweep.json"; }
    fs::path Pictures() const { return Root / "pictures"; }
    fs::path Summary() const { return Root / "summary.csv"; }
    fs::path BestGene() const { return Root / "best.dna"; }
    fs::path Sbatch() const { return Root / "sweep.sbatch"; }
    fs::path Commands() const { return Root / "commands.txt"; }
    fs::path Run(int64_t run, int64_t runCount) const;
};

constexpr const char* kDoneFile = "done.json";  // written last: the run is finished
constexpr const char* kLogFile = "log.txt";
constexpr const char* kLockFile = ".lock";
constexpr const char* kGeneFile = "Ambrel2.dna";

// Writes through a temporary file and a rename, so a reader sees all or nothing.
void WriteFileAtomically(const fs::path& path, const std::string& content);
std::optional<std::string> ReadFile(const fs::path& path);

// The stored definition, or none when the folder holds no sweep yet.
std::optional<Definition> LoadDefinition(const SweepFolder& folder);
// Stores a new sweep's definition and its pictures, or checks that the folder
// holds this very sweep.
void CreateOrCheck(const SweepFolder& folder, const Definition& def,
                   const std::optional<fs::path>& picturesFrom, const fs::path& program);

// The folder that holds the shipped pictures: the one given, else the data
// folder of an installation, else the source tree this program was built from.
std::optional<fs::path> FindShippedPictures(const fs::path& program);

bool IsFinished(const fs::path& runDir);

// The names of the pictures in a folder.
std::vector<std::string> PictureNames(const fs::path& dir);

}  // namespace ambrel::sweep
