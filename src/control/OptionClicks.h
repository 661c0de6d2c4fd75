#pragma once
#include <string>

#include "world/Settings.h"

namespace ambrel {

class ControlModel;

// What a tick or untick of a check box runs after its option is stored: the
// field's redraw, the chained colourings, the help text, memory enabling.
void OptionClicked(ControlModel& model, const std::string& checkBox);

// Ticks or unticks the check box of an option from code; a real change runs
// what a click runs.
void SetOption(ControlModel& model, bool Settings::*member, bool on);

// Chooses an item of cbMemSteps from code and stores MemSteps, since a choice
// made by code runs nothing.
void ChooseMemSteps(ControlModel& model, int index);

}  // namespace ambrel
