#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ambrel {

// Decimal texts use a comma ("0,02"); a point is accepted too, since users
// type both. Surrounding blanks are tolerated. A value that is not a finite
// 32-bit float is rejected.
std::optional<float> TextToFloat(std::string_view text);
// Plain decimal integers with an optional sign, within the 32-bit range.
std::optional<int32_t> TextToInt(std::string_view text);

std::string NotFloatMessage(std::string_view text);  // "'%s' is not a valid floating point value"
std::string NotIntMessage(std::string_view text);    // "'%s' is not a valid integer value"

// "0.000": three decimals, decimal comma.
std::string FormatFixed3(double value);
// FormatFixed3 and FormatFixed1 read all 1100 digits printf gives, the
// plain reference for the shorter expansion they use.
std::string FormatFixedWholeExpansion(double value, int decimals);
// "#####.0": one decimal, decimal comma, no grouping.
std::string FormatFixed1(double value);
// "### ### ###": rounded to a whole number (halves away from zero), nine digit
// places from the right with the two group blanks always written.
std::string FormatGrouped(double value);
// Plain decimal integer.
std::string FormatInt(int64_t value);

}  // namespace ambrel
