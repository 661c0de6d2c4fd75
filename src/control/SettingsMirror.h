#pragma once
#include <string_view>

#include "world/Settings.h"

namespace ambrel {

// One option of Settings and the check box that mirrors it.
struct OptionBinding {
    const char* CheckBox;
    const char* Field;
    bool Settings::*Member;
};

// Every option, in the order of the Settings record.
const OptionBinding* OptionBindings(int& count);
// The Settings field a check box writes, or null (cbHelp writes none).
bool Settings::*OptionField(std::string_view checkBox);

}  // namespace ambrel
