#include "core/Random.h"

#include <cmath>
#include <limits>

namespace ambrel {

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
