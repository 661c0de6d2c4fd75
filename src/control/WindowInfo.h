#pragma once
#include <optional>
#include <string>
#include <vector>

namespace ambrel {

// The window program's own options that print and exit before any window
// exists (so they work without a display): --help and --version. Returns the
// exit status when one of them was given; everything else is left to Qt.
std::optional<int> HandleWindowInfoOptions(const std::vector<std::string>& args);
const char* WindowUsageText();

}  // namespace ambrel
