#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/Workers.h"
#include "heredity/BestScan.h"
#include "heredity/Creation.h"
#include "heredity/Selection.h"
#include "world/Store.h"

namespace ambrel {
namespace {

constexpr int kBlues = 6000;
constexpr int32_t kSplitFrom = 4096;  // below kBlues, so the scan is split

// kBlues blues whose Age and Fuel come from fill(list position).
struct Crowd {
    World world;
    std::vector<CreatureId> ids;  // list order
    float initialBestFF;

    Crowd(const std::function<void(int, Creature&)>& fill, float bestFF) : initialBestFF(bestFF) {
        for (int i = 0; i < kBlues; ++i) CreateCreature(world, i % 512, i / 512, kKindBlue, true);
        ForEachCreature(world, kKindBlue, [&](CreatureId id) { ids.push_back(id); });
        for (size_t i = 0; i < ids.size(); ++i) fill(int(i), world[ids[i]]);
    }

    // What ScanBest changes, as before the scan.
    void Restore() {
        world.Best = kNoCreature;
        world.BestFF = initialBestFF;
        world.MaxAgeSeen = 7;
        world.MaxFuelSeen = 3.0f;
    }

    int Position(CreatureId id) const {
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return int(i);
        return -1;
    }
};

struct Outcome {
    CreatureId Best;
    float BestFF;
    int32_t MaxAgeSeen;
    float MaxFuelSeen;
};

Outcome Scan(Crowd& crowd, int threads) {
    crowd.Restore();
    SetFrameThreads(crowd.world, threads);
    ScanBest(crowd.world, false, kSplitFrom);
    return {crowd.world.Best, crowd.world.BestFF, crowd.world.MaxAgeSeen, crowd.world.MaxFuelSeen};
}

uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    return x ^ (x >> 33);
}

struct Case {
    const char* name;
    std::function<void(int, Creature&)> fill;
    float bestFF;
};

// Fitnesses that a split scan gets wrong when it takes the largest instead of
// the walk's first or last record: equal values, values that differ in double
// but not as floats, NaN and infinity, and a BestFF nobody beats.
std::vector<Case> Cases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {
        {"Random",
         [](int i, Creature& c) {
             c.Age = int32_t(Mix(i) % 1000);
             c.Fuel = float(Mix(i + 7) % 5000);
         },
         0.0f},
        {"AllEqual",
         [](int, Creature& c) {
             c.Age = 10;
             c.Fuel = 50.0f;
         },
         0.0f},
        {"Rising",
         [](int i, Creature& c) {
             c.Age = i + 1;
             c.Fuel = 2.0f;
         },
         0.0f},
        {"Falling",
         [](int i, Creature& c) {
             c.Age = kBlues - i;
             c.Fuel = 2.0f;
         },
         0.0f},
        // Fitnesses that differ in double but round to the same float: a
        // later one is a record only when it is above that float.
        {"FloatTies",
         [](int i, Creature& c) {
             c.Age = 1 + i % 3;
             c.Fuel = 4194304.0f + 0.5f * float(i % 7);
         },
         0.0f},
        {"NearTies",
         [](int i, Creature& c) {
             c.Age = 16777215 + i % 3;
             c.Fuel = 1.0f + float(i % 5) * 1e-7f;
         },
         0.0f},
        {"NaNs",
         [nan](int i, Creature& c) {
             c.Age = int32_t(Mix(i) % 100);
             c.Fuel = i % 3 ? nan : float(i);
         },
         0.0f},
        {"Infinity",
         [inf](int i, Creature& c) {
             c.Age = 1 + i % 4;
             c.Fuel = i % 1000 == 999 ? inf : float(i);
         },
         0.0f},
        {"Negative",
         [](int i, Creature& c) {
             c.Age = 5;
             c.Fuel = -float(Mix(i) % 100);
         },
         -1e30f},
        {"NobodyBeatsBestFF",
         [](int i, Creature& c) {
             c.Age = 2;
             c.Fuel = float(i);
         },
         1e9f},
        {"BestFFNaN",
         [](int i, Creature& c) {
             c.Age = 2;
             c.Fuel = float(i);
         },
         nan},
    };
}

TEST(ScanBestInParts, AgreesWithTheWalkInListOrder) {
    for (const Case& c : Cases()) {
        Crowd crowd(c.fill, c.bestFF);
        const Outcome a = Scan(crowd, 1);
        for (const int threads : {2, 3, 8, 33}) {
            const Outcome b = Scan(crowd, threads);
            const std::string where = std::string(c.name) + " at " + std::to_string(threads);
            EXPECT_EQ(crowd.Position(a.Best), crowd.Position(b.Best)) << where;
            EXPECT_EQ(std::isnan(a.BestFF), std::isnan(b.BestFF)) << where;
            if (!std::isnan(a.BestFF)) {
                EXPECT_EQ(a.BestFF, b.BestFF) << where;
            }
            EXPECT_EQ(a.MaxAgeSeen, b.MaxAgeSeen) << where;
            EXPECT_EQ(a.MaxFuelSeen, b.MaxFuelSeen) << where;
        }
    }
}

TEST(ScanBestInParts, LeavesShortListsAndStrayHintsToTheWalk) {
    Crowd crowd(
        [](int i, Creature& c) {
            c.Age = i;
            c.Fuel = 2.0f;
        },
        0.0f);
    int32_t age = 1;
    float fuel = 1.0f;
    EXPECT_FALSE(ScanBestInParts(crowd.world, age, fuel, kSplitFrom)) << "no workers";
    SetFrameThreads(crowd.world, 4);
    // A hint that skips a creature: the hints are not the list.
    EXPECT_FALSE(ScanBestInParts(crowd.world, age, fuel)) << "a list below the default size";
    crowd.world.Pool.NextHint(crowd.ids[100]) = crowd.ids[102];
    EXPECT_FALSE(ScanBestInParts(crowd.world, age, fuel, kSplitFrom));
    crowd.world.Pool.NextHint(crowd.ids[100]) = crowd.ids[101];
    EXPECT_TRUE(ScanBestInParts(crowd.world, age, fuel, kSplitFrom));
    EXPECT_EQ(crowd.world.Best, crowd.ids.back());
    EXPECT_EQ(age, kBlues - 1);
}

}  // namespace
}  // namespace ambrel
