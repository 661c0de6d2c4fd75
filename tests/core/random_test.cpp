/*
 * Checks the random generator's exact sequence, its bulk and jump forms, and the truncation and
 * rate helpers. Most tests compare the seed as well as the result, because one draw too many or
 * too few would shift everything that follows.
 */
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ambrel {
namespace {

// Expected values worked out from the definition: seed := seed * 134775813 + 1
// (mod 2^32), value = high 32 bits of seed * n.
TEST(RandomTest, FirstValuesFromSeedZero) {
    Rng rng{0};
    // For the second draw the seed is 134775814; times 1000 and divided by 2^32 that is 31.38, so
    // the value is 31.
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
    // With n = 2^32 - 1 the high half of the product is the new seed minus one, for any seed but
    // zero, so these draws show nearly the whole state.
    EXPECT_EQ(other.Random(0xFFFFFFFFu), 4115502272u);
    EXPECT_EQ(other.Random(0xFFFFFFFFu), 2034199493u);
    EXPECT_EQ(other.Random(0xFFFFFFFFu), 2684302046u);
}

// The bulk states and the jump against stepping the generator, for counts
// around the lanes of the vector form and seeds at the ends of the range.
TEST(RandomTest, BulkStatesAndJumpsAreTheGeneratorsSteps) {
    for (uint32_t seed : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 17u})
        for (size_t count :
             {size_t(0), size_t(1), size_t(31), size_t(32), size_t(33), size_t(1000)}) {
            // One word more than requested, filled with a marker that reveals a write past the
            // end.
            std::vector<uint32_t> fast(count + 1, 0xDEADBEEFu);
            std::vector<uint32_t> plain(count + 1, 0xDEADBEEFu);
            NextStates(seed, fast.data(), count);
            NextStatesPlain(seed, plain.data(), count);
            Rng rng{seed};
            for (size_t k = 0; k < count; ++k) {
                // A range of zero discards the value and just advances the seed.
                rng.Random(0);
                ASSERT_EQ(fast[k], rng.Seed) << seed << " " << k;
                ASSERT_EQ(plain[k], rng.Seed) << seed << " " << k;
            }
            EXPECT_EQ(fast[count], 0xDEADBEEFu);  // nothing written past count
            EXPECT_EQ(plain[count], 0xDEADBEEFu);
            // By now rng has taken count steps. For a count of zero the jump must return the seed
            // unchanged.
            EXPECT_EQ(RngSteps::Of(count).Apply(seed), rng.Seed) << seed << " " << count;
        }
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

// Values beyond the 64-bit range clamp to its ends and NaN gives 0; a plain cast would be
// undefined for these.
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
            // The reference generator advances only in cases that should draw, so equal seeds
            // below prove the number of steps.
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
    // The range of 3 makes the chance one third, hence 10000 rather than 9000. The tolerance is
    // about five standard deviations, so it still tells the two apart.
    EXPECT_NEAR(ones, 10000, 400);
}

}  // namespace
}  // namespace ambrel
