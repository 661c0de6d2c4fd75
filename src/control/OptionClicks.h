#pragma once
#include <string>

namespace ambrel {

class ControlModel;

// What a tick or untick of a check box runs after its option is stored: the
// field's redraw, the chained colourings, the help text, memory enabling.
void OptionClicked(ControlModel& model, const std::string& checkBox);

// Chooses an item of cbMemSteps from code and stores MemSteps, since a choice
// made by code runs nothing.
void ChooseMemSteps(ControlModel& model, int index);

}  // namespace ambrel
