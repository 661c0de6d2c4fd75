/*
 * Pins down how a World keeps its creatures: the byte layout of one record, how records are handed
 * out, reused and removed, and how the lists, the Grid and the counters follow. The layout test
 * compares a filled record with a byte image written by hand. The other tests share a fixture with
 * its own World, create creatures through it, and often write LiveCount, Current or a Grid entry
 * directly to reach a state that would take long to build. CreateCreature allocates a record and
 * also links it, while AllocateCreature alone leaves the record outside the lists.
 */
#include "world/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "heredity/Creation.h"

namespace ambrel {
namespace {

// Writes the lowest byte first whatever the machine's own byte order is, so the expected image is
// fixed as little-endian: 511 becomes FF 01 00 00.
void Put32(std::vector<uint8_t>& image, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[offset + i] = uint8_t(v >> (8 * i));
}

TEST(CreatureLayoutTest, MatchesTheStoredImageByteForByte) {
    Creature c;
    // Clears the padding bytes too. The comparison below covers them, and field assignments alone
    // would leave them undefined.
    std::memset(&c, 0, sizeof c);
    c.Dead = 1;
    c.Kind = 1;
    c.Fuel = 1.5f;
    c.Age = 0x01020304;
    c.X = 2.0f;
    c.Y = -1.0f;
    c.CellX = 511;
    c.CellY = 0x00ABCDEF;
    c.Color = 0x00A1B2C3;
    c.Carnivory = 0.25f;
    c.Generation = -2;
    c.Receptors[0] = -1;
    c.Receptors[112] = 5;
    c.ViewFlag = 125;
    c.Effectors[0] = -128;
    c.Effectors[36] = 127;
    c.Dna[0][0] = 1;
    c.Dna[1][0] = 2;
    c.Dna[36][112] = -3;
    c.DnaTag[0][0] = 60;
    c.DnaTag[0][1] = 61;
    c.DnaTag[36][112] = 120;

    // The offsets follow from the field sizes. Receptors take 113 bytes from 44, ViewFlag is at
    // 157, the 37 Effectors start at 158, and Dna starts at 195 with 37 rows of 113 bytes, 4181 in
    // all. DnaTag therefore starts at 195 + 4181 = 4376 and ends at 8556; three padding bytes fill
    // the image up to 8560.
    std::vector<uint8_t> image(8560, 0);
    image[0] = 1;
    image[1] = 1;
    Put32(image, 4, 0x3FC00000);  // 1.5f
    Put32(image, 8, 0x01020304);
    Put32(image, 12, 0x40000000);  // 2.0f
    Put32(image, 16, 0xBF800000);  // -1.0f
    Put32(image, 20, 511);
    Put32(image, 24, 0x00ABCDEF);
    Put32(image, 28, 0x00A1B2C3);
    Put32(image, 32, 0x3E800000);  // 0.25f
    Put32(image, 36, 0xFFFFFFFE);
    image[44] = 0xFF;
    image[156] = 5;
    image[157] = 125;
    image[158] = 0x80;
    image[194] = 127;
    image[195] = 1;
    image[308] = 2;  // row 1 starts 113 bytes on
    image[4375] = 0xFD;
    image[4376] = 60;
    image[4377] = 61;
    image[8556] = 120;

    std::vector<uint8_t> bytes(sizeof c);
    std::memcpy(bytes.data(), &c, sizeof c);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i >= 40 && i < 44) continue;  // Next: no meaning in the stored form
        ASSERT_EQ(bytes[i], image[i]) << "offset " << i;
    }
}

// GoogleTest builds a new fixture object for each test, so a LiveCount or FieldMask forced in one
// test cannot reach the next.
class StoreTest : public ::testing::Test {
  protected:
    World world;
    CreatureId Make(int kind, int x, int y) { return CreateCreature(world, x, y, kind, true); }
    // Keeps the order of the walk, which is newest first because creatures are inserted at the
    // head. The expected lists below depend on that order as well as on the members.
    std::vector<CreatureId> List(int kind) {
        std::vector<CreatureId> ids;
        ForEachCreature(world, kind, [&](CreatureId id) { ids.push_back(id); });
        return ids;
    }
};

// States what a newly initialised record holds. Kind is blue even when the caller wants a green,
// and Receptors are zero except for -125 at index 53 and 125 at index 63.
void ExpectFresh(const Creature& c) {
    EXPECT_EQ(c.Kind, kKindBlue);
    EXPECT_EQ(c.Fuel, 0.0f);
    EXPECT_EQ(c.Age, 0);
    EXPECT_EQ(c.X, 0.0f);
    EXPECT_EQ(c.Y, 0.0f);
    EXPECT_EQ(c.CellX, 0);
    EXPECT_EQ(c.CellY, 0);
    EXPECT_EQ(c.Color, 0x808080u);
    EXPECT_EQ(c.Carnivory, 0.0f);
    EXPECT_EQ(c.Generation, 0);
    EXPECT_EQ(c.Next, kNoCreature);
    for (int i = 0; i < kReceptorCount; ++i)
        EXPECT_EQ(c.Receptors[i], i == 53 ? -125 : i == 63 ? 125 : 0) << i;
    EXPECT_TRUE(
        std::all_of(c.Effectors, c.Effectors + kEffectorCount, [](int8_t e) { return !e; }));
    EXPECT_TRUE(std::all_of(&c.Dna[0][0], &c.Dna[0][0] + kDnaSize, [](int8_t w) { return !w; }));
    EXPECT_TRUE(
        std::all_of(&c.DnaTag[0][0], &c.DnaTag[0][0] + kDnaSize, [](uint8_t t) { return !t; }));
}

TEST_F(StoreTest, RecycledRecordIsInitialisedAfresh) {
    const CreatureId first = Make(kKindGreen, 4, 4);
    Creature& c = world[first];
    c.Fuel = 9.0f;
    c.Color = 1;
    c.Carnivory = 0.5f;
    c.Generation = 3;
    // Fills the arrays with a nonzero value, so a field that the next allocation forgets to reset
    // is caught by ExpectFresh.
    std::memset(c.Receptors, 7, sizeof c.Receptors);
    std::memset(c.Effectors, 7, sizeof c.Effectors);
    std::memset(c.Dna, 7, sizeof c.Dna);
    std::memset(c.DnaTag, 7, sizeof c.DnaTag);
    RemoveCreature(world, first);

    const CreatureId again = AllocateCreature(world);
    EXPECT_EQ(again, first);
    ExpectFresh(world[again]);
    EXPECT_EQ(world.LiveCount, 1);
}

TEST_F(StoreTest, CapAllowsOneRecordBeyondOneHundredThousand) {
    const CreatureId blue = Make(kKindBlue, 1, 1);
    // Forces the count instead of creating that many creatures. The limit is tested as "more than
    // kLiveCap": with the count exactly at kLiveCap a new record is still made, and only the next
    // call takes over the blue.
    world.LiveCount = kLiveCap;
    const CreatureId fresh = AllocateCreature(world);
    EXPECT_NE(fresh, blue);
    EXPECT_EQ(world.LiveCount, kLiveCap + 1);
    ExpectFresh(world[fresh]);

    world[blue].Fuel = 42.0f;
    const CreatureId reused = AllocateCreature(world);
    EXPECT_EQ(reused, blue);
    EXPECT_EQ(world.LiveCount, kLiveCap + 1);
    EXPECT_EQ(world[reused].Fuel, 42.0f);  // handed over unchanged
}

TEST_F(StoreTest, ReuseTakesTheNewestBlueOutOfTheWorld) {
    const CreatureId older = Make(kKindBlue, 1, 1);
    const CreatureId newest = Make(kKindBlue, 2, 2);
    world.Best = newest;
    // One above kLiveCap is the lowest count at which a living creature is taken over.
    world.LiveCount = kLiveCap + 1;

    const CreatureId green = CreateCreature(world, 9, 9, kKindGreen, false);

    EXPECT_EQ(green, newest);
    EXPECT_EQ(List(kKindBlue), std::vector<CreatureId>{older});
    EXPECT_EQ(List(kKindGreen), std::vector<CreatureId>{green});
    EXPECT_EQ(world.BlueCount, 1);
    EXPECT_EQ(world.Grid(kKindBlue, 2, 2), kNoCreature);
    // The record that Best named now belongs to a green, so Best must be dropped and the loss
    // flagged; otherwise Best would point at an unrelated creature.
    EXPECT_EQ(world.Best, kNoCreature);
    EXPECT_TRUE(world.BestLost);
}

TEST_F(StoreTest, ReuseLeavesAGridEntryNamingAnotherBlue) {
    const CreatureId other = Make(kKindBlue, 3, 3);
    const CreatureId newest = Make(kKindBlue, 3, 3);
    world.Grid(kKindBlue, 3, 3) = other;  // the other one entered the cell last
    world.LiveCount = kLiveCap + 1;
    EXPECT_EQ(AllocateCreature(world), newest);
    // Reuse empties a Grid entry only if it names the reused record. RemoveCreature differs: it
    // empties the entry in any case, as RemoveEmptiesTheEntryWhateverItNames shows.
    EXPECT_EQ(world.Grid(kKindBlue, 3, 3), other);
}

TEST_F(StoreTest, ProtectedRecordsAreSkippedAtTheCap) {
    const CreatureId a = Make(kKindBlue, 1, 1);
    const CreatureId b = Make(kKindBlue, 2, 2);
    const CreatureId c = Make(kKindBlue, 3, 3);
    const CreatureId d = Make(kKindBlue, 4, 4);
    world.LiveCount = kLiveCap + 1;
    world.Current = d;

    // The list runs d, c, b, a. Current shields d and the argument shields c and b, so the search
    // goes past three blues to the oldest.
    EXPECT_EQ(AllocateCreature(world, Protected{c, b}), a);
    EXPECT_EQ(List(kKindBlue), (std::vector<CreatureId>{d, c, b}));
    EXPECT_EQ(world.BlueCount, 3);

    // The three blues left are all shielded and there is no green, so a new record is made and the
    // count rises to kLiveCap + 2. BlueCount stays at 3 because the new record is not linked yet.
    const CreatureId fresh = AllocateCreature(world, Protected{c, b});
    EXPECT_NE(fresh, b);
    EXPECT_NE(fresh, c);
    EXPECT_NE(fresh, d);
    EXPECT_EQ(world.LiveCount, kLiveCap + 2);
    EXPECT_EQ(world.BlueCount, 3);
    ExpectFresh(world[fresh]);
}

// With no blue to spare, the newest green that is not acting gives up its
// record: it leaves its list and the Grid, and the count stays at the cap.
TEST_F(StoreTest, CapWithoutBluesReusesTheNewestIdleGreen) {
    const CreatureId oldest = Make(kKindGreen, 1, 1);
    const CreatureId middle = Make(kKindGreen, 2, 2);
    const CreatureId partner = Make(kKindGreen, 3, 3);
    const CreatureId current = Make(kKindGreen, 4, 4);
    const CreatureId blue = Make(kKindBlue, 5, 5);
    // The greens run current, partner, middle, oldest. The first two are acting, which makes
    // middle the newest idle one.
    world.LiveCount = kLiveCap + 1;
    world.Current = current;

    // The only blue is acting, so the greens are next, skipping the actors.
    EXPECT_EQ(AllocateCreature(world, Protected{blue, partner}), middle);
    EXPECT_EQ(List(kKindGreen), (std::vector<CreatureId>{current, partner, oldest}));
    EXPECT_EQ(world.Grid(kKindGreen, 2, 2), kNoCreature);
    EXPECT_EQ(world.LiveCount, kLiveCap + 1);
    EXPECT_EQ(world.BlueCount, 1);

    // A green child placed on the reused record is an ordinary green again.
    world.LiveCount = kLiveCap + 1;
    // The record of middle was allocated but never linked, so the search no longer meets it and
    // oldest is the one idle green left.
    const CreatureId child =
        CreateCreature(world, 7, 7, kKindGreen, false, Protected{blue, partner});
    EXPECT_EQ(child, oldest);
    EXPECT_EQ(List(kKindGreen), (std::vector<CreatureId>{child, current, partner}));
    EXPECT_EQ(world.Grid(kKindGreen, 1, 1), kNoCreature);
    EXPECT_EQ(world.Grid(kKindGreen, 7, 7), child);
    EXPECT_EQ(world.LiveCount, kLiveCap + 1);
}

// Only when every record in the world is acting is a fresh one made.
TEST_F(StoreTest, CapGivesAFreshRecordOnlyWhenNothingCanBeReused) {
    const CreatureId a = Make(kKindGreen, 1, 1);
    const CreatureId b = Make(kKindGreen, 2, 2);
    world.LiveCount = kLiveCap + 1;
    world.Current = b;
    // One green is shielded by the argument and the other by Current, which covers both ways of
    // marking an actor.
    const CreatureId fresh = AllocateCreature(world, Protected{a});
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_EQ(world.LiveCount, kLiveCap + 2);
    EXPECT_EQ(List(kKindGreen), (std::vector<CreatureId>{b, a}));
    ExpectFresh(world[fresh]);
}

TEST_F(StoreTest, TwoGreensOnOneCell) {
    const CreatureId first = Make(kKindGreen, 6, 7);
    const CreatureId second = Make(kKindGreen, 6, 7);
    // A cell holds one id per kind, so the later arrival hides the earlier one in the Grid. Both
    // stay reachable through the list.
    EXPECT_EQ(world.Grid(kKindGreen, 6, 7), second);
    EXPECT_EQ(List(kKindGreen), (std::vector<CreatureId>{second, first}));
}

TEST_F(StoreTest, RemoveEmptiesTheEntryWhateverItNames) {
    const CreatureId stays = Make(kKindGreen, 5, 5);
    const CreatureId retires = Make(kKindGreen, 5, 5);
    world.Grid(kKindGreen, 5, 5) = stays;
    RemoveCreature(world, retires);
    EXPECT_EQ(world.Grid(kKindGreen, 5, 5), kNoCreature);
    EXPECT_EQ(List(kKindGreen), std::vector<CreatureId>{stays});
    EXPECT_EQ(world.LiveCount, 1);
}

TEST_F(StoreTest, RemoveUnlinksFromAnyPlaceAndKeepsTheWalkValid) {
    std::vector<CreatureId> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(Make(kKindBlue, i, 0));  // list: 4 3 2 1 0
    // WalkNext is the creature a running walk visits next. Removing that creature has to move it
    // on to the list successor, here ids[1], or the walk would continue from a freed record.
    world.WalkNext = ids[2];
    RemoveCreature(world, ids[2]);
    EXPECT_EQ(world.WalkNext, ids[1]);
    RemoveCreature(world, ids[4]);
    RemoveCreature(world, ids[0]);
    EXPECT_EQ(List(kKindBlue), (std::vector<CreatureId>{ids[3], ids[1]}));
    EXPECT_EQ(world.BlueCount, 2);
    EXPECT_EQ(world.LiveCount, 2);
}

TEST_F(StoreTest, ClearWorldEmptiesOnlyTheFieldSquare) {
    // A mask of 31 gives a field of 32 by 32 cells, coordinates 0 to 31. The entries planted at
    // coordinate 32 lie just outside and must survive, as must FuelSum.
    world.Params.FieldMask = 31;
    Make(kKindGreen, 31, 31);
    Make(kKindBlue, 0, 5);
    world.Grid(kKindGreen, 32, 0) = 77;
    world.Grid(kKindBlue, 0, 32) = 78;
    world.KindStats[0].FuelSum = 3.0f;
    world.Iteration = 500;

    ClearWorld(world);

    EXPECT_EQ(world.Iteration, -1);
    EXPECT_EQ(world.LiveCount, 0);
    EXPECT_EQ(world.BlueCount, 0);
    EXPECT_EQ(world.BlueTotal, 0);
    EXPECT_EQ(world.KindStats[0].Head, kNoCreature);
    EXPECT_EQ(world.KindStats[1].Head, kNoCreature);
    EXPECT_EQ(world.KindStats[0].FuelSum, 3.0f);
    EXPECT_EQ(world.Grid(kKindGreen, 31, 31), kNoCreature);
    EXPECT_EQ(world.Grid(kKindBlue, 0, 5), kNoCreature);
    EXPECT_EQ(world.Grid(kKindGreen, 32, 0), 77u);
    EXPECT_EQ(world.Grid(kKindBlue, 0, 32), 78u);
}

TEST_F(StoreTest, ClearWholeGridEmptiesBothFullLayers) {
    world.Params.FieldMask = 31;
    // Cell 511, 511 is far outside the 32 by 32 field set above, so this fails if the clearing
    // follows FieldMask.
    world.Grid(0, 511, 511) = 3;
    world.Grid(1, 0, 0) = 4;
    ClearWholeGrid(world);
    EXPECT_TRUE(std::all_of(world.GridData.begin(), world.GridData.end(),
                            [](CreatureId id) { return id == kNoCreature; }));
}

// The pool's copy of Next only guides prefetching, but a copy that drifts
// would quietly waste every fetch: it must follow inserts, unlinks from any
// place and reuse at the cap.
TEST_F(StoreTest, NextHintsFollowEveryChangeOfTheLists) {
    auto expectHints = [&] {
        for (int kind : {kKindGreen, kKindBlue})
            for (CreatureId id : List(kind)) ASSERT_EQ(world.Pool.NextHint(id), world[id].Next);
    };
    // The fixed seed repeats the same sequence in every run. From 50 creatures on, about two steps
    // in three insert and one removes, so the lists keep growing while records are unlinked from
    // random places.
    Rng pick{99};
    std::vector<CreatureId> live;
    for (int step = 0; step < 3000; ++step) {
        if (live.size() < 50 || pick.Random(3) != 0) {
            const int kind = int(pick.Random(2));
            live.push_back(Make(kind, int(pick.Random(64)), int(pick.Random(64))));
        } else {
            const size_t at = pick.Random(uint32_t(live.size()));
            RemoveCreature(world, live[at]);
            live.erase(live.begin() + long(at));
        }
    }
    expectHints();

    // At the cap the newest blue that is not protected leaves the world.
    world.LiveCount = kLiveCap + 1;
    const std::vector<CreatureId> blues = List(kKindBlue);
    // blues[1] is read below, so a short list must stop the test here instead of indexing past the
    // end.
    ASSERT_GE(blues.size(), 3u);
    const CreatureId reused = AllocateCreature(world, Protected{blues[0], kNoCreature});
    EXPECT_EQ(reused, blues[1]);
    // The reused record comes back unlinked and InsertCreature gets no kind argument, so Kind is
    // set first. Linking it again lets the second check cover the hints after a reuse.
    world[reused].Kind = kKindBlue;
    InsertCreature(world, reused);
    expectHints();
}

}  // namespace
}  // namespace ambrel
