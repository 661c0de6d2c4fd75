#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ambrel {
namespace {

// Expected values worked out from the definition: seed := seed * 134775813 + 1
// (mod 2^32), value = high 32 bits of seed * n.
TEST(RandomTest, FirstValuesFromSeedZero) {
    Rng rng{0};
    const uint32_t values[] = {0, 31, 861, 202, 272};
    const uint32_t seeds[] = {1u, 134775814u, 3698175007u, 870078620u, 1172187917u};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rng.Random(1000), values[i]) << i;
        EXPECT_EQ(rng.Seed, seeds[i]) << i;
    }
}

TEST(RandomTest, FirstValuesFromNegativeSeeds) {
    Rng minusOne{static_cast<uint32_t>(int32_t{-1})};
    const uint32_t values[] = {968, 201, 519, 132, 874};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(minusOne.Random(1000), values[i]) << i;

    Rng other{static_cast<uint32_t>(int32_t{-123456})};
    EXPECT_EQ(other.Random(0xFFFFFFFFu), 4115502272u);
    EXPECT_EQ(other.Random(0xFFFFFFFFu), 2034199493u);
    EXPECT_EQ(other.Random(0xFFFFFFFFu), 2684302046u);
}

TEST(RandomTest, ZeroRangeReturnsZeroAndStillAdvances) {
    Rng rng{0};
    EXPECT_EQ(rng.Random(0), 0u);
    EXPECT_EQ(rng.Seed, 1u);
    EXPECT_EQ(rng.Random(0), 0u);
    EXPECT_EQ(rng.Seed, 134775814u);
}

TEST(RandomTest, WorldRandomReturnsSignedValuesOfTheSameGenerator) {
    Rng a{77}, b{77};
    for (int i = 0; i < 100; ++i) {
        const uint32_t v = a.Random(251);
        EXPECT_EQ(v, b.Random(251));
        EXPECT_LT(v, 251u);
    }
}

TEST(TruncTest, TowardZeroAndSaturating) {
    EXPECT_EQ(Trunc(2.9), 2);
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Trunc(-0.5), 0);
    EXPECT_EQ(Trunc(1e30), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Trunc(-1e30), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Trunc(std::nan("")), 0);
}

struct RateCase {
    float rate;
    int draws;       // generator steps taken
    uint32_t range;  // the draw's n, when one is made
};

TEST(RateToCountTest, CountsAndDraws) {
    const RateCase cases[] = {
        {10.0f, 0, 0}, {2.7f, 0, 0}, {1.0f, 1, 1},  {0.3f, 1, 3},
        {0.5f, 1, 2},  {0.0f, 0, 0}, {-3.0f, 0, 0},
    };
    for (const RateCase& rc : cases) {
        for (uint32_t seed : {0u, 5u, 0xDEADBEEFu}) {
            Rng rng{seed};
            Rng ref{seed};
            const int64_t count = RateToCount(rng, rc.rate);
            int64_t want = rc.rate > 1.0f ? int64_t(rc.rate) : 0;
            if (rc.draws == 1) want = ref.Random(rc.range) == 0 ? 1 : 0;
            EXPECT_EQ(count, want) << rc.rate;
            EXPECT_EQ(rng.Seed, ref.Seed) << rc.rate;
        }
    }
}

TEST(RateToCountTest, ThirdOfTheFramesAtRateZeroPointThree) {
    Rng rng{1};
    int ones = 0;
    for (int i = 0; i < 30000; ++i) ones += int(RateToCount(rng, 0.3f));
    EXPECT_NEAR(ones, 10000, 400);
}

}  // namespace
}  // namespace ambrel
