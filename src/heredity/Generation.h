#pragma once
#include <cstdint>

namespace ambrel {

// A child's generation: one past its parent's, wrapping in two's complement
// as a 32-bit counter does, so a loaded gene at the top of the range cannot
// overflow a signed int.
constexpr int32_t NextGeneration(int32_t parent) {
    return static_cast<int32_t>(static_cast<uint32_t>(parent) + 1u);
}

}  // namespace ambrel
