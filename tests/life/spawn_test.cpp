/*
 * Calls Spawn and checks how many creatures appear, where, in which colour and with how many
 * random draws. Many expectations come from a replay: the test copies world.Rand, or starts a
 * generator from the same seed, makes the same draws in the same order and compares. A change to
 * the order or number of draws in Spawn therefore breaks these tests even if creatures stay just
 * as evenly spread.
 */
#include "life/Spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "world/Store.h"

namespace ambrel {
namespace {

// Moves a replayed generator past draws whose values do not matter to the test; n repeats the
// range that Spawn uses.
void SkipDraws(Rng& r, int count, uint32_t n) {
    for (int i = 0; i < count; ++i) r.Random(n);
}

// Starts with both rates at zero, so a test turns on just the kind it needs, and with a fixed
// seed, so results repeat.
class SpawnTest : public ::testing::Test {
  protected:
    SpawnTest() : world(std::make_unique<World>()) {
        w().Params.GreenAdd = 0.0f;
        w().Params.RedAdd = 0.0f;
        w().Params.MutationValue = 0.0f;  // a blue's creation then draws Random(0) per weight
        w().Rand.Seed = 12345;
    }

    World& w() { return *world; }

    std::vector<CreatureId> List(int kind) {
        std::vector<CreatureId> ids;
        ForEachCreature(w(), kind, [&](CreatureId id) { ids.push_back(id); });
        return ids;
    }

    // Every blue-layer cell of the field names some creature.
    void CoverWithBlues() {
        // One id in all the cells is enough, as the blue layer of the grid is what refuses a
        // green. The blocker is never inserted, so it is in no list.
        const CreatureId blocker = AllocateCreature(w());
        for (int x = 0; x <= w().Params.FieldMask; ++x)
            for (int y = 0; y <= w().Params.FieldMask; ++y) w().Grid(kKindBlue, x, y) = blocker;
    }

    std::unique_ptr<World> world;
};

TEST_F(SpawnTest, RateGivesThisFramesCount) {
    // Rates above 1 are truncated without a draw, 1.5 giving 1. A rate of exactly 1 takes the
    // chance path, one Random(1), which can only yield 0 and so always spawns. Zero and below
    // spawn nothing.
    struct {
        float rate;
        int count;
        int countDraws;  // draws made by RateToCount itself
    } cases[] = {{10.0f, 10, 0}, {1.5f, 1, 0}, {1.0f, 1, 1}, {0.0f, 0, 0}, {-3.0f, 0, 0}};
    for (bool blue : {false, true}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(testing::Message() << (blue ? "blue " : "green ") << k.rate);
            World& world = w();
            world.Params.GreenAdd = blue ? 0.0f : k.rate;
            world.Params.RedAdd = blue ? k.rate : 0.0f;
            const int32_t before = world.LiveCount;
            // Copied before Spawn runs; the replay below has to end on the same seed.
            Rng r = world.Rand;
            Spawn(world);
            EXPECT_EQ(world.LiveCount - before, k.count);
            // Per attempt: two position draws, the creation, the colour.
            SkipDraws(r, k.countDraws, 1);
            for (int i = 0; i < k.count; ++i) {
                if (blue) {
                    // 509 values at the default mask of 511, against 512 for greens, because blues
                    // keep off the border.
                    SkipDraws(r, 2, uint32_t(world.Params.FieldMask - 2));
                    // Random(0) still advances the seed, so the weights must be skipped even at a
                    // mutation rate of zero.
                    SkipDraws(r, kDnaSize, 0);
                    SkipDraws(r, 2, 150);
                } else {
                    SkipDraws(r, 2, uint32_t(world.Params.FieldMask + 1));
                    SkipDraws(r, kDnaSize, 201);
                    SkipDraws(r, 1, 100);
                }
            }
            EXPECT_EQ(world.Rand.Seed, r.Seed);
        }
    }
}

TEST_F(SpawnTest, RateBelowOneSpawnsOnceInTruncOfItsInverse) {
    w().Params.GreenAdd = 0.3f;  // 1 / 0.3 truncates to 3
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        w().Rand.Seed = seed;
        Rng r{seed};
        const int32_t before = w().LiveCount;
        Spawn(w());
        // The private generator shares the seed, so its first draw is the one that decided the
        // spawn.
        EXPECT_EQ(w().LiveCount - before, r.Random(3) == 0 ? 1 : 0);
    }
}

TEST_F(SpawnTest, UniformGreenTakesItsCellAndColourFromTheDraws) {
    w().Params.GreenAdd = 1.0f;
    Rng r = w().Rand;
    Spawn(w());
    // At a rate of exactly 1 the chance draw comes before the position.
    r.Random(1);
    const int x = int(r.Random(512));
    const int y = int(r.Random(512));
    SkipDraws(r, kDnaSize, 201);
    // Fills the green channel only, with 100 to 199.
    const uint32_t color = (r.Random(100) + 100) * 256;
    const CreatureId id = w().KindStats[kKindGreen].Head;
    ASSERT_NE(id, kNoCreature);
    EXPECT_EQ(w()[id].CellX, x);
    EXPECT_EQ(w()[id].CellY, y);
    EXPECT_EQ(w()[id].Color, color);
    EXPECT_EQ(w().Grid(kKindGreen, x, y), id);
}

TEST_F(SpawnTest, BlueTakesBlueBeforeGreenAndKeepsOffTheBorder) {
    w().Params.RedAdd = 1.0f;
    Rng r = w().Rand;
    Spawn(w());
    r.Random(1);
    SkipDraws(r, 2, 509);
    SkipDraws(r, kDnaSize, 0);
    const uint32_t blue = r.Random(150) + 100;
    // The two colour ranges differ, 100 to 249 for blue and 50 to 199 for green, so the order of
    // the draws shows in the result.
    const uint32_t green = r.Random(150) + 50;
    EXPECT_EQ(w()[w().KindStats[kKindBlue].Head].Color, blue + green * 256);

    // Many blues on a small field: never on rows or columns 0, 30 and 31.
    ClearWorld(w());
    // With mask 31 a coordinate is one of 29 values starting at 1, so 1 to 29.
    w().Params.FieldMask = 31;
    w().Params.RedAdd = 2000.0f;
    Spawn(w());
    for (CreatureId id : List(kKindBlue)) {
        const Creature& c = w()[id];
        ASSERT_GE(c.CellX, 1);
        ASSERT_LE(c.CellX, 29);
        ASSERT_GE(c.CellY, 1);
        ASSERT_LE(c.CellY, 29);
        ASSERT_EQ(c.Color >> 16, 0u);
        ASSERT_GE(c.Color & 0xFF, 100u);
        ASSERT_LE(c.Color & 0xFF, 249u);
        ASSERT_GE((c.Color >> 8) & 0xFF, 50u);
        ASSERT_LE((c.Color >> 8) & 0xFF, 199u);
    }
}

// On a 32 field beds draw x and y in 10..20 around h = 15; one coordinate
// then moves onto a bed line of its quadrant.
bool OnA32FieldBed(int x, int y) {
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    auto oneOf = [](int v, std::initializer_list<int> set) {
        for (int s : set)
            if (v == s) return true;
        return false;
    };
    // In each term the ranged coordinate keeps its draw and the set lists the lines the other may
    // land on: (12, 6) passes by the first term, (12, 7) by none.
    return (in(x, 10, 14) && oneOf(y, {5, 6})) || (in(y, 15, 20) && oneOf(x, {3, 4, 5})) ||
           (in(x, 15, 20) && oneOf(y, {8, 9, 10, 11, 12, 15})) ||
           (in(y, 15, 20) && oneOf(x, {11, 12, 13, 19, 20, 21}));
}

TEST_F(SpawnTest, BedsOnA32FieldLieOnTheBedLines) {
    w().Params.FieldMask = 31;
    w().Params.GreenBars = true;
    w().Params.GreenNear = true;  // beds win; the wander point stays put
    w().WanderX = 7;
    w().WanderY = 9;
    w().Params.GreenAdd = 300.0f;
    Spawn(w());
    const std::vector<CreatureId> greens = List(kKindGreen);
    // The bed lines hold at most 100 cells, so 300 greens fit only because one green does not
    // block another.
    EXPECT_EQ(greens.size(), 300u);
    for (CreatureId id : greens) {
        const Creature& c = w()[id];
        ASSERT_TRUE(OnA32FieldBed(c.CellX, c.CellY)) << c.CellX << "," << c.CellY;
    }
    EXPECT_EQ(w().WanderX, 7);
    EXPECT_EQ(w().WanderY, 9);
}

TEST_F(SpawnTest, BedNearTheCornerMovesToTheFarEdge) {
    // y 10 with x 60 becomes (8 - 15) AND 511 = 505.
    uint32_t seed = 1;
    for (;; ++seed) {
        // Looks for a seed whose first two draws give x = 10 + 50 = 60 and y = 10 + 0 = 10.
        Rng r{seed};
        if (r.Random(491) == 50 && r.Random(491) == 0) break;
    }
    w().Rand.Seed = seed;
    w().Params.GreenBars = true;
    // 1.5 spawns one green without a chance draw, so the seed's first two draws go to the
    // position; a rate of 1 would use one up.
    w().Params.GreenAdd = 1.5f;
    Spawn(w());
    const Creature& c = w()[w().KindStats[kKindGreen].Head];
    EXPECT_EQ(c.CellX, 60);
    EXPECT_EQ(c.CellY, 505);
}

TEST_F(SpawnTest, WanderPointMovesAtEveryAttemptEvenARejectedOne) {
    w().Params.FieldMask = 31;
    w().Params.GreenNear = true;
    // Two attempts, with no chance draw before them.
    w().Params.GreenAdd = 2.0f;
    CoverWithBlues();
    Rng r = w().Rand;
    Spawn(w());
    EXPECT_EQ(w().KindStats[kKindGreen].Head, kNoCreature);
    int x = 0, y = 0;
    for (int i = 0; i < 2; ++i) {
        // Each step is -5 to 5, wrapped by the mask: from 2 a draw of 0 gives -3 AND 31 = 29.
        x = (x + int(r.Random(11)) - 5) & 31;
        y = (y + int(r.Random(11)) - 5) & 31;
    }
    EXPECT_EQ(w().WanderX, x);
    EXPECT_EQ(w().WanderY, y);
    EXPECT_EQ(w().Rand.Seed, r.Seed);  // rejected attempts create nothing
}

TEST_F(SpawnTest, WanderingGreenAppearsAtTheWanderPoint) {
    w().Params.GreenNear = true;
    w().Params.GreenAdd = 5.0f;
    Spawn(w());
    // The head is the last of the five, so it must stand at the final wander point.
    const Creature& newest = w()[w().KindStats[kKindGreen].Head];
    EXPECT_EQ(newest.CellX, w().WanderX);
    EXPECT_EQ(newest.CellY, w().WanderY);
    for (CreatureId id : List(kKindGreen)) {
        // Five steps of at most 5 from (0, 0), wrapping.
        const int dx = std::min(w()[id].CellX, 512 - w()[id].CellX);
        // The shorter way round the field: cell 510 is 2 away from 0.
        const int dy = std::min(w()[id].CellY, 512 - w()[id].CellY);
        EXPECT_LE(dx, 25);
        EXPECT_LE(dy, 25);
    }
}

TEST_F(SpawnTest, BlueOnTheCellRejectsAGreenButAGreenDoesNot) {
    w().Params.GreenAdd = 1.0f;
    Rng probe = w().Rand;
    probe.Random(1);
    const int x = int(probe.Random(512));
    const int y = int(probe.Random(512));

    World& world = w();
    // Saved so that the second Spawn repeats the same draws and aims at the same cell.
    const Rng start = world.Rand;
    const CreatureId blue = AllocateCreature(world);
    world[blue].CellX = x;
    world[blue].CellY = y;
    InsertCreature(world, blue);
    Spawn(world);
    EXPECT_EQ(world.KindStats[kKindGreen].Head, kNoCreature);

    // Clears just the grid cell; the blue stays in its list, which shows that the grid decides.
    world.Grid(kKindBlue, x, y) = kNoCreature;
    const CreatureId green = AllocateCreature(world);
    world[green].Kind = kKindGreen;
    world[green].CellX = x;
    world[green].CellY = y;
    InsertCreature(world, green);
    world.Rand = start;
    Spawn(world);
    // Had the spawn been refused, the head would still be the green placed by hand. The newcomer
    // also takes over the cell in the grid.
    const CreatureId spawned = world.KindStats[kKindGreen].Head;
    EXPECT_NE(spawned, green);
    EXPECT_EQ(world[spawned].CellX, x);
    EXPECT_EQ(world[spawned].CellY, y);
    EXPECT_EQ(world.Grid(kKindGreen, x, y), spawned);
}

TEST_F(SpawnTest, MarksAbove64RejectGreensWhenAvoidanceIsOn) {
    // Red 0x40 = 64 is accepted and 0x41 = 65 refused; full green and blue bytes do not count.
    struct {
        uint32_t bg;
        bool onMarks;
        int spawned;
    } cases[] = {{0x00400000, true, 20},
                 {0x0041FFFF, true, 0},
                 {0x00FF0000, false, 20},
                 {0x0040FFFF, true, 20}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.bg);
        // The whole field gets one colour, so all 20 attempts meet the same mark and the outcome
        // is all or nothing.
        w().Bg.Fill(k.bg);
        w().Params.GreenOnMarks = k.onMarks;
        w().Params.GreenAdd = 20.0f;
        // Greens of earlier cases stay in the world, so only the difference is checked.
        const int32_t before = w().LiveCount;
        Spawn(w());
        EXPECT_EQ(w().LiveCount - before, k.spawned);
    }
}

}  // namespace
}  // namespace ambrel
