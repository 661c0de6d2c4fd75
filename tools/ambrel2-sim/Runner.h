#pragma once
#include <string>
#include <vector>

#include "Toolkit.h"

namespace ambrel::sim {

// One whole invocation of ambrel2-sim: parses the arguments (without the
// program's name), runs the actions, writes the outputs, reading and drawing
// pictures through `toolkit`. Returns the exit status.
int RunSimulator(const std::vector<std::string>& args, const Toolkit& toolkit);

}  // namespace ambrel::sim
