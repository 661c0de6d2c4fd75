// Any text as an edit's number, both kinds, and back through the formats.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto value = ambrel::TextToFloat(text)) {
        if (!std::isfinite(*value)) __builtin_trap();  // refused by contract
        ambrel::FormatFixed3(*value);
        ambrel::FormatFixed1(*value);
        ambrel::FormatGrouped(*value);
    }
    if (const auto value = ambrel::TextToInt(text)) {
        // A parsed integer reads back from its own text.
        const auto again = ambrel::TextToInt(ambrel::FormatInt(*value));
        if (!again || *again != *value) __builtin_trap();
    }
    ambrel::NotFloatMessage(text);
    ambrel::NotIntMessage(text);
    return 0;
}
