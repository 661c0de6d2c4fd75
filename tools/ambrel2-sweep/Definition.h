#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ambrel::sweep {

// A wrong sweep command line or definition: one line for stderr, exit status 2.
struct SweepError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file of the sweep could not be read or written: exit status 1.
struct SweepFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One control varied over a list of texts, each applied as `--set CONTROL=VALUE`.
struct Axis {
    std::string Control;
    std::vector<std::string> Values;
    bool operator==(const Axis&) const = default;
};

// What every run does (the runner's actions and clock) and what varies between runs.
// The last axis varies fastest: run 0 takes every axis's first value.
struct Definition {
    std::vector<Axis> Axes;
    std::vector<std::string> Actions;
    bool operator==(const Definition&) const = default;

    int64_t RunCount() const;
    // The value of each axis in run `run`, in axis order.
    std::vector<std::pair<std::string, std::string>> RunValues(int64_t run) const;
};

constexpr int64_t kMaxRuns = 1'000'000;

// "1-32", "3,5,9-12": non-negative integers and ascending ranges.
std::vector<std::string> ParseSeeds(const std::string& text);
// "eMutationValue=0,01:0,02:0,04".
Axis ParseVary(const std::string& text);

// The runner's command line of one run: its folder as the working folder, the
// axes' settings just before the first --run (after any preset), and the stats
// and dump files that the summary reads.
std::vector<std::string> RunnerArgs(const Definition& def, int64_t run, const std::string& runDir,
                                    int threads);

// The pictures that the --bg actions name, each with the name of its copy in the
// sweep's pictures folder ("bg-2-fields.bmp" for the second): every run reads
// the copy, linked into its folder, wherever it runs.
std::vector<std::pair<std::string, std::string>> GivenPictures(const Definition& def);

// Checks the runner's syntax, the axes' controls and the actions' own output
// files, which must be named inside the run's folder and must not be one of
// `takenNames` (the pictures linked there); throws SweepError.
void CheckDefinition(const Definition& def, std::vector<std::string> takenNames);

nlohmann::ordered_json ToJson(const Definition& def);
Definition FromJson(const nlohmann::json& json);

}  // namespace ambrel::sweep
