#include "core/NumberText.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ambrel {
namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// strtod follows the process locale, which a Qt application sets from the
// environment; under a decimal-comma locale it would stop at our point.
double ParseCDecimal(const std::string& text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// The fraction digits of value's exact decimal expansion: a double is an
// integer times 2^q, whose expansion ends after -q digits.
int ExactFractionDigits(double value) {
    if (value == 0.0) return 0;
    const auto bits = std::bit_cast<uint64_t>(value);
    const int biased = int(bits >> 52) & 0x7FF;
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    if (biased != 0) mantissa |= uint64_t{1} << 52;
    const int q = (biased == 0 ? -1074 : biased - 1075) + std::countr_zero(mantissa);
    return q < 0 ? -q : 0;
}

// Fixed-point output with a comma, exact halves rounded away from zero as in
// the grouped format (printf alone would give 0,0625 as "0,062"); non-finite
// values fall back to a plain text. printed fraction digits must reach past
// the last nonzero digit of the expansion, so nothing printf rounds is read.
std::string FormatFixedFrom(double value, int decimals, int printed) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    // Up to 309 integer and 1074 fraction digits.
    static thread_local char buf[1500];
    std::snprintf(buf, sizeof buf, "%.*f", printed, std::fabs(value));
    const std::string exact(buf);
    const size_t point = exact.find_first_not_of("0123456789");  // '.' or a locale's comma
    std::string digits = exact.substr(0, point) + exact.substr(point + 1, decimals);
    if (exact[point + 1 + decimals] >= '5') {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string s = (value < 0 && !zero) ? "-" : "";  // "-0,000" reads as zero
    s += digits.substr(0, digits.size() - decimals);
    if (decimals > 0) s += "," + digits.substr(digits.size() - decimals);
    return s;
}

// Only as many digits as the expansion has: a small value's 1100 digits cost
// microseconds, and the mutation label is formatted every frame.
std::string FormatFixed(double value, int decimals) {
    const int printed =
        std::isfinite(value) ? std::max(decimals + 1, ExactFractionDigits(value)) : 0;
    return FormatFixedFrom(value, decimals, printed);
}

}  // namespace

std::optional<float> TextToFloat(std::string_view text) {
    text = TrimBlanks(text);
    // Grammar: [sign] digits [sep digits] | [sign] sep digits, optional exponent.
    std::string normal;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
    size_t intDigits = 0, fracDigits = 0;
    while (i < text.size() && IsDigit(text[i])) normal += text[i++], ++intDigits;
    if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
        normal += '.';
        ++i;
        while (i < text.size() && IsDigit(text[i])) normal += text[i++], ++fracDigits;
    }
    if (intDigits + fracDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal += text[i++];
        size_t expDigits = 0;
        while (i < text.size() && IsDigit(text[i])) normal += text[i++], ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    errno = 0;
    const double value = ParseCDecimal(normal);
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(value);
}

std::optional<int32_t> TextToInt(std::string_view text) {
    text = TrimBlanks(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648ll) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::string NotFloatMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}

std::string NotIntMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

std::string FormatFixedWholeExpansion(double value, int decimals) {
    return FormatFixedFrom(value, decimals, 1100);
}

// Remembers the last texts by value: the mutation label cycles through a few
// values, one a frame.
std::string FormatFixed3(double value) {
    struct Memo {
        uint64_t bits = 0;
        bool used = false;
        std::string text;
    };
    static thread_local std::array<Memo, 32> memo;
    const auto bits = std::bit_cast<uint64_t>(value);
    Memo& m = memo[(bits * 0x9E3779B97F4A7C15u) >> 59];
    if (!m.used || m.bits != bits) m = {bits, true, FormatFixed(value, 3)};
    return m.text;
}

std::string FormatFixed1(double value) {
    return FormatFixed(value, 1);
}

std::string FormatGrouped(double value) {
    if (!std::isfinite(value)) return FormatFixed(value, 0);
    const double rounded = std::round(value);  // halves away from zero
    char buf[400];
    // Whole numbers below 2^63 convert exactly; the counters shown every frame
    // are spared printf's decimal expansion.
    const double magnitude = std::fabs(rounded);
    if (magnitude < 0x1p63)
        *std::to_chars(buf, buf + sizeof buf, uint64_t(magnitude)).ptr = '\0';
    else
        std::snprintf(buf, sizeof buf, "%.0f", magnitude);
    std::string digits(buf);
    if (digits == "0") digits.clear();  // the format has no mandatory digit
    // Pad to nine places with blanks, then insert the two group blanks.
    std::string padded = digits.size() < 9 ? std::string(9 - digits.size(), ' ') + digits : digits;
    const size_t n = padded.size();
    std::string out =
        padded.substr(0, n - 6) + ' ' + padded.substr(n - 6, 3) + ' ' + padded.substr(n - 3);
    // Drop the padding blanks in front of the first group blank, keeping the
    // format's own blanks: "  7", " 1 234", "1 234 567".
    std::string result;
    bool leading = true;
    for (size_t k = 0; k < out.size(); ++k) {
        const bool groupBlank = (k == out.size() - 4) || (k == out.size() - 8);
        if (leading && out[k] == ' ' && !groupBlank) continue;
        if (out[k] != ' ') leading = false;
        result += out[k];
    }
    if (rounded < 0 && !digits.empty()) {
        // Put the sign right before the first digit.
        size_t first = result.find_first_not_of(' ');
        result.insert(first, "-");
    }
    return result;
}

std::string FormatInt(int64_t value) {
    return std::to_string(value);
}

}  // namespace ambrel
