#pragma once
#include <string>
#include <vector>

namespace ambrel {

// Where a file that comes with the programs is looked for, in order: beside
// the running program (the build tree), then at fromBin, a folder given
// relative to the installed programs' folder. Empty when the program's own
// path is unknown.
std::vector<std::string> BesideThisProgram(const std::string& file, const std::string& fromBin);

}  // namespace ambrel
