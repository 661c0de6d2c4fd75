/*
 * Keeps labels, messages and control positions in plain members so the engine can run without a
 * window, and passes real changes of the mutation text or a scale back to the world.
 */
#include "world/Host.h"

#include <algorithm>

#include "display/Graph.h"
#include "world/SettingsRead.h"

namespace ambrel {

void Host::Pump(World&) { ++PumpCount; }

void Host::FrameStart(World&) {}

void Host::ShowMessage(const std::string& text) { Messages.push_back(text); }

void Host::SetLabel(const std::string& name, const std::string& text) { Labels[name] = text; }

void Host::SetMutationText(World& world, const std::string& text) {
    if (text == MutationText) return;
    MutationText = text;
    if (auto message = ReadMutationValue(world, text)) ShowMessage(*message);
}

int Host::TrackbarPosition(const std::string& name) const {
    return name == "tbScale" ? ScalePosition : TimeScalePosition;
}

void Host::MoveTrackbar(World& world, const std::string& name, int position) {
    const bool vertical = name == "tbScale";
    int& current = vertical ? ScalePosition : TimeScalePosition;
    position = std::clamp(position, 1, vertical ? 100 : 200);
    // The comparison follows the clamp: with ScalePosition at 100, a request for 150 becomes 100
    // and tbScaleChange does not run.
    if (position == current) return;
    current = position;
    tbScaleChange(world);
}

}  // namespace ambrel
