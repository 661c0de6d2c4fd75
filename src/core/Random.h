#pragma once
#include <cstdint>

namespace ambrel {

// The one generator of the world: a 32-bit linear congruential state whose
// draws are the high 32 bits of state * n. Histories repeat from a seed only
// if every draw happens in the same order, so nothing else may consume it.
struct Rng {
    uint32_t Seed = 0;

    // A value in 0..n-1; Random(0) returns 0 and still advances the state.
    uint32_t Random(uint32_t n) {
        Seed = Seed * 134775813u + 1u;
        return static_cast<uint32_t>((static_cast<uint64_t>(Seed) * n) >> 32);
    }
};

// Truncation toward zero to 64 bits. Values outside the 64-bit range (and NaN)
// saturate instead of being undefined.
int64_t Trunc(double value);

// This frame's count for a per-frame rate: whole part above 1, one chance in
// Trunc(1 / rate) at or below 1, none at or below 0.
int64_t RateToCount(Rng& rng, float rate);

}  // namespace ambrel
