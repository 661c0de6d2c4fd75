#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "world/Settings.h"

namespace ambrel {

// What a change of a parameter's control runs.
enum class ParameterRead {
    Parameters,         // the whole read (ReadParameters)
    MutationValue,      // that field alone
    FFDiscount,         // that field alone
    BackgroundFactors,  // KG, then KB
    FieldSide,          // the size change, which runs the whole read among its steps
    None,               // derived by the read; no control
};

// One numeric field of Settings, the control that holds its text and how it is read.
struct NumericParameter {
    const char* Control;     // "" for a derived field
    const char* Caption;     // what the window writes beside it ("" for none)
    const char* Default;     // the control's text at start (a list: its chosen item)
    const char* Key;         // the field's name in dumps
    float Settings::*Float;  // exactly one of the two is set
    int32_t Settings::*Int;
    ParameterRead Read;
    int ReadOrder;  // place among the texts ReadParameters converts, -1 if none
};

// One option of Settings and the check box that holds it.
struct OptionParameter {
    const char* CheckBox;
    const char* Caption;
    bool Default;
    const char* Key;  // the field's name in dumps
    bool Settings::*Member;
};

inline constexpr int kNumericParameterCount = 19;
inline constexpr int kOptionParameterCount = 34;

// Every numeric field, in the order of the Settings record.
std::span<const NumericParameter> NumericParameters();
// Every option, in the order of the Settings record.
std::span<const OptionParameter> OptionParameters();

// The rows ReadParameters converts, in its order of reading.
std::span<const NumericParameter* const> ParametersInReadOrder();
// The rows a change of the given read converts, in its order.
std::span<const NumericParameter* const> ParametersOfRead(ParameterRead read);

// The row of a control, or null.
const NumericParameter* FindParameter(std::string_view control);
const OptionParameter* FindOption(std::string_view checkBox);
// The row of a Settings member; every member has one.
const NumericParameter& ParameterOf(float Settings::*member);
const NumericParameter& ParameterOf(int32_t Settings::*member);
const OptionParameter& OptionOf(bool Settings::*member);

}  // namespace ambrel
