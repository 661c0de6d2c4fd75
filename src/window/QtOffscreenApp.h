#pragma once
#include <functional>
#include <string>

namespace ambrel {

// Runs `draw` where widgets can be made: in the running QApplication, or
// (as in the runner, which has none) in one made on the offscreen platform
// for the time of the call. Without widgets `error` is set to `noWidgets`.
bool WithOffscreenApp(const std::string& noWidgets, std::string& error,
                      const std::function<bool()>& draw);

}  // namespace ambrel
