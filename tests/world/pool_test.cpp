// The pool's growth: chunks made ahead on a thread of their own must come out
// as the ones made in place, zeroed, with every address fixed.
#include "world/Pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ambrel {
namespace {

bool IsZero(const Creature& c) {
    static const Creature zero{};
    return std::memcmp(&c, &zero, sizeof c) == 0;
}

TEST(PoolTest, GrowthThroughManyChunksHandsOutZeroedRecordsAtFixedAddresses) {
    CreaturePool pool;
    std::vector<const Creature*> addresses;
    const uint32_t total = 5 * CreaturePool::kChunk + 3;
    for (uint32_t i = 0; i < total; ++i) {
        const CreatureId id = pool.Acquire();
        ASSERT_EQ(id, i + 1);
        ASSERT_TRUE(IsZero(pool[id])) << "record " << id;
        std::memset(static_cast<void*>(&pool[id]), 0xA5, sizeof(Creature));
        addresses.push_back(&pool[id]);
    }
    for (uint32_t i = 0; i < total; ++i) ASSERT_EQ(&pool[i + 1], addresses[i]);
    EXPECT_EQ(pool.Capacity(), 6 * CreaturePool::kChunk);
    // Emptied and filled again, the records keep what they held.
    pool.ReleaseAll();
    EXPECT_EQ(pool.Acquire(), 1u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&pool[1])[0], 0xA5);
}

// Pools that go away while their next chunk is still being made, and pools
// that make every chunk in place.
TEST(PoolTest, PoolsGoingAwayMidGrowthLeaveNothingBehind) {
    for (int round = 0; round < 4; ++round) {
        CreaturePool pool;
        pool.GrowAhead(round % 2 == 0);
        for (uint32_t i = 0; i < 2 * CreaturePool::kChunk + 1; ++i)
            ASSERT_TRUE(IsZero(pool[pool.Acquire()]));
    }
}

}  // namespace
}  // namespace ambrel
