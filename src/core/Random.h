#pragma once
#include <cstddef>
#include <cstdint>

namespace ambrel {

// The one generator of the world: a 32-bit linear congruential state whose
// draws are the high 32 bits of state * n. Histories repeat from a seed only
// if every draw happens in the same order, so nothing else may consume it.
struct Rng {
    static constexpr uint32_t kMultiplier = 134775813u;

    uint32_t Seed = 0;

    // A value in 0..n-1; Random(0) returns 0 and still advances the state.
    uint32_t Random(uint32_t n) {
        Seed = Seed * kMultiplier + 1u;
        return static_cast<uint32_t>((static_cast<uint64_t>(Seed) * n) >> 32);
    }
};

// n steps of the generator as one affine map s -> A s + C (mod 2^32): draws
// whose values nobody reads cost one multiply, however many they are.
struct RngSteps {
    uint32_t A = 1u;
    uint32_t C = 0u;

    constexpr uint32_t Apply(uint32_t s) const { return A * s + C; }
    // This map followed by then.
    constexpr RngSteps Then(RngSteps then) const { return {then.A * A, then.A * C + then.C}; }

    static constexpr RngSteps Of(uint64_t n) {
        RngSteps result;
        RngSteps power{Rng::kMultiplier, 1u};
        for (; n > 0; n >>= 1) {
            if (n & 1) result = result.Then(power);
            power = power.Then(power);
        }
        return result;
    }
};

// out[k] = the state after k + 1 draws from from, for k in 0..count-1: the
// states count calls of Rng::Random would pass through, made many at a time.
void NextStates(uint32_t from, uint32_t* out, size_t count);
// The same without vector instructions, as machines without AVX2 run it.
void NextStatesPlain(uint32_t from, uint32_t* out, size_t count);

// Truncation toward zero to 64 bits. Values outside the 64-bit range (and NaN)
// saturate instead of being undefined.
int64_t Trunc(double value);

// This frame's count for a per-frame rate: whole part above 1, one chance in
// Trunc(1 / rate) at or below 1, none at or below 0.
int64_t RateToCount(Rng& rng, float rate);

}  // namespace ambrel
