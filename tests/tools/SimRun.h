#pragma once
// Running a program, most often ambrel2-sim, from a test through the shell.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FileBytes.h"

namespace ambrel::testing {

// Keeps pictures installed on the test machine from standing in for missing ones.
inline const std::string kNoInstalledData = "XDG_DATA_DIRS=/nonexistent";

struct SimResult {
    int status;
    std::string err;
};

// "cd FOLDER && PREFIX PROGRAM ARGS..." with every word quoted; `prefix` is
// environment or a shell command such as a limit.
inline std::string ProgramLine(const std::filesystem::path& folder, const std::string& prefix,
                               const std::string& program, const std::vector<std::string>& args) {
    std::string command = "cd " + Quote(folder.string()) + " && " + prefix + " " + Quote(program);
    for (const std::string& a : args) command += " " + Quote(a);
    return command;
}

// The runner's line with stdout dropped and stderr into `errFile`, which is
// taken from the folder.
inline std::string SimLine(const std::filesystem::path& folder,
                           const std::vector<std::string>& args, const std::string& prefix = "",
                           const std::string& errFile = "sim.err") {
    return ProgramLine(folder, prefix, AMBREL_SIM_PATH, args) + " >/dev/null 2>" + Quote(errFile);
}

// The status of a finished run and its stderr, whose file is removed.
inline SimResult SimOutcome(int raw, const std::filesystem::path& errPath) {
    SimResult r{ExitStatus(raw), ReadFile(errPath)};
    std::filesystem::remove(errPath);
    return r;
}

// Runs ambrel2-sim in the folder after `prefix`; stdout is dropped.
inline SimResult RunSim(const std::filesystem::path& folder, const std::vector<std::string>& args,
                        const std::string& prefix = "", const std::string& errFile = "sim.err") {
    return SimOutcome(std::system(SimLine(folder, args, prefix, errFile).c_str()),
                      folder / errFile);
}

}  // namespace ambrel::testing
