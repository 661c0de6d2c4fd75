#include "core/Random.h"

#include <array>
#include <cmath>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define AMBREL_X86 1
#endif

namespace ambrel {
namespace {

// The chain s -> a s + 1 is serial; kLanes interleaved chains, each stepping
// kLanes draws at once, keep the multiplier busy instead of waiting on it.
constexpr int kLanes = 32;

#if defined(AMBREL_X86)
// Built without AVX2 flags: runs only after the CPU check.
__attribute__((target("avx2"))) void NextStatesAvx2(uint32_t from, uint32_t* out, size_t count) {
    if (count < size_t(kLanes)) {
        NextStatesPlain(from, out, count);
        return;
    }
    NextStatesPlain(from, out, kLanes);
    constexpr RngSteps lane = RngSteps::Of(kLanes);
    const __m256i a = _mm256_set1_epi32(int32_t(lane.A));
    const __m256i c = _mm256_set1_epi32(int32_t(lane.C));
    __m256i v[4];
    for (int j = 0; j < 4; ++j)
        v[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + 8 * j));
    size_t k = kLanes;
    for (; k + kLanes <= count; k += kLanes)
        for (int j = 0; j < 4; ++j) {
            v[j] = _mm256_add_epi32(_mm256_mullo_epi32(v[j], a), c);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 8 * j), v[j]);
        }
    for (; k < count; ++k) out[k] = lane.Apply(out[k - kLanes]);
}

bool HasAvx2() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
}
#endif

}  // namespace

namespace {
// Steps 1..kLanes, each as one map: the first states do not wait on each other.
constexpr std::array<RngSteps, kLanes> FirstSteps() {
    std::array<RngSteps, kLanes> steps{};
    for (int i = 0; i < kLanes; ++i) steps[size_t(i)] = RngSteps::Of(uint64_t(i) + 1);
    return steps;
}
}  // namespace

void NextStatesPlain(uint32_t from, uint32_t* out, size_t count) {
    static constexpr std::array<RngSteps, kLanes> kFirst = FirstSteps();
    size_t k = 0;
    for (; k < count && k < size_t(kLanes); ++k) out[k] = kFirst[k].Apply(from);
    constexpr RngSteps lane = RngSteps::Of(kLanes);
    for (; k < count; ++k) out[k] = lane.Apply(out[k - kLanes]);
}

void NextStates(uint32_t from, uint32_t* out, size_t count) {
#if defined(AMBREL_X86)
    if (HasAvx2()) {
        NextStatesAvx2(from, out, count);
        return;
    }
#endif
    NextStatesPlain(from, out, count);
}

int64_t Trunc(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = 9223372036854775807.0;  // 2^63
    if (value >= kLimit) return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int64_t RateToCount(Rng& rng, float rate) {
    const double r = rate;
    if (r > 1.0) return Trunc(r);
    if (r > 0.0) {
        // A tiny rate would ask for a range beyond 32 bits; the generator
        // takes 32-bit ranges, so the chance saturates at 1 in 2^32 - 1.
        int64_t t = Trunc(1.0 / r);
        if (t > 0xFFFFFFFFll) t = 0xFFFFFFFFll;
        return rng.Random(static_cast<uint32_t>(t)) == 0 ? 1 : 0;
    }
    return 0;
}

}  // namespace ambrel
