#pragma once
#include <string_view>

namespace ambrel {

class ControlModel;

// Runs the preset of a button (bPresetDefault ... bPreset32mark); false if unknown.
bool RunPreset(ControlModel& model, std::string_view button);
// Nine segments of 1, 2, 5, ... 65 cells in four groups: 852 creatures.
void TestLines(ControlModel& model);

}  // namespace ambrel
