#pragma once
#include <string>

namespace ambrel {

class ControlModel;

// Renders the whole main window, as it stands for the model's current state,
// into a PNG file. Creates an offscreen QApplication when none exists.
// Returns false and a message on failure.
bool RenderWindowToPng(ControlModel& model, const std::string& pngPath, std::string& error);

}  // namespace ambrel
