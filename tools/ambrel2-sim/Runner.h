#pragma once
#include <string>
#include <vector>

namespace ambrel::sim {

// One whole invocation of ambrel2-sim: parses the arguments (without the
// program's name), runs the actions, writes the outputs. Returns the exit status.
int RunSimulator(const std::vector<std::string>& args);

}  // namespace ambrel::sim
