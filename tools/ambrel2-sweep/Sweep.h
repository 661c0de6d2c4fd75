#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ambrel::sweep {

// One whole invocation of ambrel2-sweep (arguments without the program's name);
// `program` is this program's own file, started again for each local run.
// Returns the exit status.
int RunSweep(const std::vector<std::string>& args, const std::filesystem::path& program);

}  // namespace ambrel::sweep
