#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ambrel {

// What a person needs to know about one control of the main window: where it
// sits, what it reads in Russian, and what it means in English. The control
// model holds the state; this table only explains it (help, README, messages).
struct ControlGlossaryEntry {
    const char* Name;
    const char* Group;    // group box title as shown, "" for the form itself
    const char* Caption;  // the caption the user reads next to or on the control
    const char* Meaning;  // English
    const char* Unit;     // "" when the value has none
};

// Every control of the model plus the three paint boxes, in window order.
const std::vector<ControlGlossaryEntry>& ControlGlossary();
// The entry of a control, or nullptr.
const ControlGlossaryEntry* FindGlossaryEntry(std::string_view name);
// "«Масса начальная, Растения» (Параметры)": how a message names a control.
std::string CaptionForMessage(std::string_view name);

}  // namespace ambrel
