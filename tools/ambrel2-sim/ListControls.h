#pragma once
#include <string>

namespace ambrel::sim {

// Every control of the window, one line each: name, kind, caption, default,
// and what --set accepts (items or range), then its meaning.
std::string ListControlsText();

}  // namespace ambrel::sim
