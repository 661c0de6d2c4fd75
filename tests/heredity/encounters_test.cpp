/*
 * Runs single encounters between two hand-placed creatures and checks what PairGreens and
 * MeetBlues do to fuel, genes, colour and the random generator. The usual path is to set up both
 * parents, copy the generator, call the encounter, and then repeat its draws on the copy in the
 * same order; the copy must be taken before the call. Equal seeds at the end show that no draw was
 * added or lost. A newborn is found at the head of its kind's list, where insertion puts it. The
 * base fixture turns mutation off, so a child's weights show which parent they came from.
 */
#include "heredity/Encounters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "world/Store.h"

namespace ambrel {
namespace {

// The seed moves one step per draw whatever n is, so n only tells which draw of the encounter is
// being passed over.
void SkipDraws(Rng& r, int count, uint32_t n) {
    for (int i = 0; i < count; ++i) r.Random(n);
}

// The first seed from which the next Random(n) gives want.
uint32_t SeedWhoseNextDrawIs(uint32_t n, uint32_t want) {
    // The loop ends only on a match, so want must be a value that Random(n) can give: below n, or
    // 0 when n is 0.
    for (uint32_t s = 1;; ++s) {
        Rng r{s};
        if (r.Random(n) == want) return s;
    }
}

class EncounterTest : public ::testing::Test {
  protected:
    EncounterTest() : world(std::make_unique<World>()) {
        // With a mutation limit of 0 no inherited weight is redrawn, and with NoDirect off the
        // whole matrix stays comparable. Tests that need either one set it themselves.
        w().Params.MutationValue = 0.0f;
        w().Params.NoDirect = false;
    }

    World& w() { return *world; }
    Creature& at(CreatureId id) { return w()[id]; }

    // An inserted creature, made without drawing from the generator.
    CreatureId Place(int kind, int x, int y, float fuel) {
        // Kind and cell must be set before InsertCreature, which gets only the id and files the
        // record in the list and grid by them. BlueCount is raised here by hand.
        const CreatureId id = AllocateCreature(w());
        Creature& c = at(id);
        c.Kind = uint8_t(kind);
        c.CellX = x;
        c.CellY = y;
        c.X = float(x);
        c.Y = float(y);
        c.Fuel = fuel;
        if (kind == kKindBlue) ++w().BlueCount;
        InsertCreature(w(), id);
        return id;
    }

    // Fills both parents' weights so that the source of each child weight shows.
    void MarkGenes(CreatureId a, CreatureId b, uint8_t tagA, uint8_t tagB) {
        // Weight 11 means A and 22 means B. The tags decide which parent wins, and a child's tag
        // is one lower than that of its source.
        std::memset(at(a).Dna, 11, sizeof at(a).Dna);
        std::memset(at(b).Dna, 22, sizeof at(b).Dna);
        std::memset(at(a).DnaTag, tagA, sizeof at(a).DnaTag);
        std::memset(at(b).DnaTag, tagB, sizeof at(b).DnaTag);
    }

    std::unique_ptr<World> world;
};

// ---- PairGreens ----

class PairGreensTest : public EncounterTest {
  protected:
    PairGreensTest() {
        w().Params.GreenChild = 1.0f;  // every pair that passes the fuel test pairs
        // B is placed last and so heads the green list. A head other than B after the call
        // therefore means a birth.
        a = Place(kKindGreen, 50, 60, 500.0f);
        b = Place(kKindGreen, 51, 61, 500.0f);
    }
    CreatureId a, b;
};

TEST_F(PairGreensTest, WZeroKeepsMemoryTakesBWeightsAndGivesGreen100) {
    // The first draw of a pairing is w, from 0 to 63. It sets how far A's memory moves toward B
    // and how readily weights come from B.
    w().Rand.Seed = SeedWhoseNextDrawIs(64, 0);
    for (int i = 0; i < kMemoryCount; ++i) {
        at(a).Effectors[i] = int8_t(i * 5 - 50);
        at(b).Effectors[i] = 100;
    }
    MarkGenes(a, b, 7, 1);
    at(b).DnaTag[3][4] = 0;  // a weight without history in B comes from A
    // A's green of 200 would give 185 to 200 if the child followed it, so the 100 expected below
    // can only belong to w = 0.
    at(a).Color = 0x0000C800;
    const Rng start = w().Rand;
    PairGreens(w(), a, b);

    for (int i = 0; i < kMemoryCount; ++i) EXPECT_EQ(at(a).Effectors[i], int8_t(i * 5 - 50));
    const CreatureId child = w().KindStats[kKindGreen].Head;
    ASSERT_NE(child, b);
    EXPECT_EQ(at(child).Color, 100u * 256u);

    // Replay: t = Random(100 x 1) is 0 (A) or 1..99 (B).
    Rng r = start;
    // The order is w, the chance, two draws for the child's cell, creation's 4181 draws and the
    // colour. The colour draw is taken even though w = 0 fixes the green at 100.
    SkipDraws(r, 1, 64);
    SkipDraws(r, 1, 10000);
    SkipDraws(r, 2, 3);
    SkipDraws(r, kDnaSize, 201);
    SkipDraws(r, 1, 31);
    int fromB = 0;
    for (int row = 0; row < kDnaRows; ++row)
        for (int col = 0; col < kDnaCols; ++col) {
            const bool tagless = row == 3 && col == 4;
            // B's weight is taken when the draw over 100 x B's tag exceeds 128 x w. Here that is
            // any draw above 0, and Random(0) gives only 0, so the tagless weight stays with A.
            const bool takesB = r.Random(tagless ? 0 : 100) > 0;
            // The mutation test costs a draw per weight even at MutationValue 0.
            r.Random(1000);
            fromB += takesB;
            EXPECT_EQ(at(child).Dna[row][col], takesB ? 22 : 11);
            EXPECT_EQ(at(child).DnaTag[row][col], takesB ? 0 : 6);
        }
    EXPECT_EQ(w().Rand.Seed, r.Seed);
    // About 99 % of the weights should come from B, roughly 4139 of 4181; the bound is 3762.
    EXPECT_GT(fromB, kDnaSize * 9 / 10);
    EXPECT_EQ(at(child).Dna[3][4], 11);
}

TEST_F(PairGreensTest, WOneBlendsTowardBTruncatingAndLeansColourOnA) {
    struct {
        // The child's green is A's plus -15 to 15, held within 100 to 200. From 110 that is 95 to
        // 125, so 100 to 125; from 250 even the lowest, 235, is cut to 200.
        uint32_t greenA;
        int lo, hi;
    } cases[] = {{150, 135, 165}, {250, 200, 200}, {0, 100, 100}, {110, 100, 125}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.greenA);
        w().Rand.Seed = SeedWhoseNextDrawIs(64, 1);
        // A pairing takes 125 from a parent with 500 and needs more than 250, so without this
        // reset the later cases would not pair.
        at(a).Fuel = at(b).Fuel = 500.0f;
        at(a).Effectors[0] = 100, at(b).Effectors[0] = -100;
        at(a).Effectors[1] = -100, at(b).Effectors[1] = 100;
        at(a).Color = k.greenA << 8;
        MarkGenes(a, b, 30, 1);  // with w = 1, Random(100) never exceeds 128: all from A
        const Rng start = w().Rand;
        PairGreens(w(), a, b);

        EXPECT_EQ(at(a).Effectors[0], 96);   // (63 x 100 - 100) / 64 = 96.875
        // (63 x -100 + 100) / 64 is -96.875. Integer division cuts it to -96, where an arithmetic
        // shift would give -97.
        EXPECT_EQ(at(a).Effectors[1], -96);  // toward zero, not -97
        EXPECT_EQ(at(b).Effectors[0], -100);
        const CreatureId child = w().KindStats[kKindGreen].Head;
        Rng r = start;
        SkipDraws(r, 1, 64);
        SkipDraws(r, 1, 10000);
        SkipDraws(r, 2, 3);
        SkipDraws(r, kDnaSize, 201);
        const int g = std::clamp(int(k.greenA) + int(r.Random(31)) - 15, 100, 200);
        EXPECT_EQ(at(child).Color, uint32_t(g) << 8);
        EXPECT_GE(g, k.lo);
        EXPECT_LE(g, k.hi);
        for (int row = 0; row < kDnaRows; ++row)
            for (int col = 0; col < kDnaCols; ++col) {
                ASSERT_EQ(at(child).Dna[row][col], 11);
                ASSERT_EQ(at(child).DnaTag[row][col], 29);
            }
    }
}

TEST_F(PairGreensTest, ChildLandsNearAWithGenerationAndFuelPaid) {
    // From the corner a step of -1 must wrap to the last column or row, which is FieldMask. The
    // child may also land on A's own cell.
    at(a).CellX = 0, at(a).CellY = 0;
    at(a).Generation = 7, at(b).Generation = 4;
    w().Params.NoDirect = true;  // never applied to a green child
    // With tag 0 in B each source draw is 0, so all weights come from A whatever w turns out to
    // be.
    MarkGenes(a, b, 5, 0);
    PairGreens(w(), a, b);
    const CreatureId child = w().KindStats[kKindGreen].Head;
    ASSERT_NE(child, b);
    const Creature& c = at(child);
    EXPECT_EQ(c.Kind, kKindGreen);
    EXPECT_TRUE(c.CellX == 0 || c.CellX == 1 || c.CellX == w().Params.FieldMask);
    EXPECT_TRUE(c.CellY == 0 || c.CellY == 1 || c.CellY == w().Params.FieldMask);
    EXPECT_EQ(w().Grid(kKindGreen, c.CellX, c.CellY), child);
    // One more than 4, the lower of the parents' generations, not than A's 7.
    EXPECT_EQ(c.Generation, 5);
    EXPECT_EQ(c.Carnivory, 0.0f);
    // This cell lies in the block that NoDirect would have cleared.
    EXPECT_EQ(c.Dna[30][50], 11);
    EXPECT_FLOAT_EQ(at(a).Fuel, 375.0f);
    EXPECT_FLOAT_EQ(at(b).Fuel, 375.0f);
    EXPECT_FLOAT_EQ(c.Fuel, 500.0f);
}

TEST_F(PairGreensTest, FuelAtHalfOrNoChanceStopsAfterTheFirstDraws) {
    struct {
        const char* name;
        float fuelA, fuelB, greenChild;
        // w is drawn before the fuel test and the chance only after it, so a pair short of fuel
        // costs one draw and a pair refused by chance two.
        int draws;
    } cases[] = {
        {"A at half", 250.0f, 500.0f, 1.0f, 1},
        {"B at half", 500.0f, 250.0f, 1.0f, 1},
        {"no chance", 500.0f, 500.0f, 0.0f, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        at(a).Fuel = k.fuelA;
        at(b).Fuel = k.fuelB;
        w().Params.GreenChild = k.greenChild;
        Rng r = w().Rand;
        PairGreens(w(), a, b);
        SkipDraws(r, 1, 64);
        if (k.draws == 2) SkipDraws(r, 1, 10000);
        EXPECT_EQ(w().Rand.Seed, r.Seed);
        EXPECT_EQ(w().LiveCount, 2);
        EXPECT_EQ(at(a).Fuel, k.fuelA);
        EXPECT_EQ(at(b).Fuel, k.fuelB);
    }
}

TEST_F(PairGreensTest, MarkAtTheChildCellBlocksBirthButBothParentsPay) {
    w().Params.GreenOnMarks = true;
    for (uint32_t red : {65u, 64u}) {
        SCOPED_TRACE(red);
        // The whole background is filled, so the mark is met whichever cell is drawn. Red 64 still
        // allows a birth and 65 does not.
        w().Bg.Fill(red << 16);
        at(a).Fuel = at(b).Fuel = 500.0f;
        const int32_t before = w().LiveCount;
        Rng r = w().Rand;
        PairGreens(w(), a, b);
        EXPECT_FLOAT_EQ(at(a).Fuel, 375.0f);
        EXPECT_FLOAT_EQ(at(b).Fuel, 375.0f);
        if (red == 65) {
            EXPECT_EQ(w().LiveCount, before);
            SkipDraws(r, 1, 64);
            SkipDraws(r, 1, 10000);
            // The blocked pairing ends after the two cell draws: nothing is created, yet both
            // parents have already paid.
            SkipDraws(r, 2, 3);
            EXPECT_EQ(w().Rand.Seed, r.Seed);
        } else {
            EXPECT_EQ(w().LiveCount, before + 1);
        }
    }
}

// The frame step looks the Grid up before each neighbour's encounter; a child
// born on a later neighbour cell is then met in the same turn.
TEST_F(PairGreensTest, ChildOnALaterNeighbourCellIsMetInTheSameTurn) {
    const int offsets[8][2] = {{1, 1},  {1, 0},  {1, -1}, {0, 1},
                               {0, -1}, {-1, 1}, {-1, 0}, {-1, -1}};
    // A seed whose pairing puts the child at offset (0, -1), order 5.
    uint32_t seed = 1;
    // Repeats the first four draws of PairGreens: w, the chance and the two steps of the child's
    // cell. With GreenChild at 1 the chance cannot fail, so only the steps matter.
    for (;; ++seed) {
        Rng r{seed};
        r.Random(64);
        r.Random(10000);
        const int dx = int(r.Random(3)) - 1;
        const int dy = int(r.Random(3)) - 1;
        if (dx == 0 && dy == -1) break;
    }
    w().Rand.Seed = seed;
    std::vector<CreatureId> met;
    const Creature& pa = at(a);
    for (const auto& o : offsets) {
        const int x = (pa.CellX + o[0]) & w().Params.FieldMask;
        const int y = (pa.CellY + o[1]) & w().Params.FieldMask;
        // The lookup has to stay inside the loop. Collecting all neighbours beforehand would find
        // B alone and miss the child.
        const CreatureId n = w().Grid(kKindGreen, x, y);
        if (n == kNoCreature) continue;
        met.push_back(n);
        PairGreens(w(), a, n);
    }
    // Not exactly two: A still has 375 after the first pairing, so meeting the child may produce
    // more greens on cells yet to come.
    ASSERT_GE(met.size(), 2u);
    EXPECT_EQ(met[0], b);
    EXPECT_EQ(at(met[1]).CellX, 50);
    EXPECT_EQ(at(met[1]).CellY, 59);
    EXPECT_EQ(at(met[1]).Generation, 1);
}

// ---- MeetBlues ----

class MeetBluesTest : public EncounterTest {
  protected:
    MeetBluesTest() {
        // 100 is below half the initial fuel, so these two cannot mate until a test raises their
        // fuel.
        a = Place(kKindBlue, 30, 40, 100.0f);
        b = Place(kKindBlue, 31, 40, 100.0f);
    }
    void ReadyToMate() {
        at(a).Fuel = at(b).Fuel = 1000.0f;
        at(a).Effectors[21] = at(b).Effectors[21] = 9;  // drive sum 18 always mates
    }
    // This is the child only right after a birth; before one it is B, which was placed last.
    CreatureId NewestBlue() { return w().KindStats[kKindBlue].Head; }
    CreatureId a, b;
};

TEST_F(MeetBluesTest, PredationMovesTheCarnivoryShareOfBFuel) {
    struct {
        float carnivory;
        bool predatorOn;
        float fuelA, fuelB;
    } cases[] = {
        {1.0f, true, 200.0f, 0.0f},
        {0.3f, true, 130.0f, 70.0f},
        {0.0f, true, 100.0f, 100.0f},
        {0.7f, false, 100.0f, 100.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.carnivory << (k.predatorOn ? " on" : " off"));
        at(a).Fuel = at(b).Fuel = 100.0f;
        at(a).Carnivory = k.carnivory;
        w().Params.PredatorOn = k.predatorOn;
        const uint32_t seed = w().Rand.Seed;
        MeetBlues(w(), a, b);
        EXPECT_FLOAT_EQ(at(a).Fuel, k.fuelA);
        EXPECT_FLOAT_EQ(at(b).Fuel, k.fuelB);
        EXPECT_EQ(w().Rand.Seed, seed);  // both below half of RedFuelInit: no draw
    }
}

TEST_F(MeetBluesTest, ParentAtExactlyHalfTheInitialFuelDoesNotMate) {
    ReadyToMate();
    for (CreatureId atHalf : {a, b}) {
        at(a).Fuel = at(b).Fuel = 1000.0f;
        // Fuel must be above 250, not equal to it. The drives would allow mating, so the unchanged
        // seed shows that fuel is tested before the first draw.
        at(atHalf).Fuel = 250.0f;
        const uint32_t seed = w().Rand.Seed;
        MeetBlues(w(), a, b);
        EXPECT_EQ(w().LiveCount, 2);
        EXPECT_EQ(w().Rand.Seed, seed);
    }
}

TEST_F(MeetBluesTest, DriveSumDecidesMating) {
    struct {
        int8_t driveA, driveB;
        bool always;
    } cases[] = {{9, 9, true}, {20, -2, true}, {5, -5, false}, {-9, -9, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.driveA) << " + " << int(k.driveB));
        int matings = 0;
        for (uint32_t seed = 1; seed <= 150; ++seed) {
            w().Rand.Seed = seed;
            // Each mating costs a parent 250. Without the reset both would stand at exactly 250
            // after three matings and fail the fuel test from then on.
            at(a).Fuel = at(b).Fuel = 1000.0f;
            at(a).Carnivory = 0.0f;
            at(a).Effectors[21] = k.driveA;
            at(b).Effectors[21] = k.driveB;
            const int32_t before = w().LiveCount;
            MeetBlues(w(), a, b);
            matings += w().LiveCount > before;
        }
        EXPECT_EQ(matings, k.always ? 150 : 0);
    }
}

TEST_F(MeetBluesTest, MatingDrawsInOrderAndBuildsTheChild) {
    ReadyToMate();
    w().Params.Born = true;
    at(a).Carnivory = 0.5f;
    at(a).Generation = 12;
    at(a).Color = 0x00000040;             // blue 64
    at(b).Color = 0x00003C00;             // green 60
    w().DefaultGene->Color = 0x00005000;  // green 80
    MarkGenes(a, b, 5, 9);
    const Rng start = w().Rand;
    MeetBlues(w(), a, b);

    // Replay every draw of the mating (carnivory 0.5 takes 500 of 1000).
    Rng r = start;
    // The draw over 125 belongs to the mating decision and comes before the child exists.
    SkipDraws(r, 1, 125);
    SkipDraws(r, kDnaSize, 0);  // creation from an empty default gene, no mutation
    // The offset is -0.50 to 0.50 of a cell around A's position, while CellX and CellY stay A's.
    const int jx = int(r.Random(101)) - 50;
    const int jy = int(r.Random(101)) - 50;
    // A's carnivory shifted by -0.1 to 0.099, so 0.4 to 0.599 here.
    const double carn = double(r.Random(200)) / 1000.0 + double(0.5f) - 0.1;
    // The default gene's green counts twice and B's once: (50 to 199 + 160 + 60) / 4 gives 67 to
    // 104.
    const int g = (int(r.Random(150)) + 50 + 2 * 80 + 60) / 4;
    const int blue = std::clamp(int(r.Random(21)) + 64 - 10, 50, 255);
    r.Random(100);
    // One draw per weight, for mutation only. The higher tag picks the parent without a draw,
    // unlike in a green pairing.
    SkipDraws(r, kDnaSize, 1000);
    EXPECT_EQ(w().Rand.Seed, r.Seed);

    const CreatureId child = NewestBlue();
    const Creature& c = at(child);
    EXPECT_EQ(c.CellX, 30);
    EXPECT_EQ(c.CellY, 40);
    EXPECT_EQ(w().Grid(kKindBlue, 30, 40), child);
    EXPECT_FLOAT_EQ(c.X, float(30.0 + jx / 100.0));
    EXPECT_FLOAT_EQ(c.Y, float(40.0 + jy / 100.0));
    EXPECT_EQ(c.Generation, 13);
    EXPECT_FLOAT_EQ(c.Carnivory, float(carn));
    EXPECT_EQ(c.Color, 150u * 65536u + uint32_t(g) * 256u + uint32_t(blue));
    // The child holds what its parents paid, 250 each.
    EXPECT_FLOAT_EQ(c.Fuel, 500.0f);
    EXPECT_FLOAT_EQ(at(a).Fuel, 1500.0f - 250.0f);  // half of B's 1000 first
    EXPECT_FLOAT_EQ(at(b).Fuel, 500.0f - 250.0f);
    EXPECT_EQ(w().Field.At(30, 40), 0x00FFFFFFu);
    EXPECT_EQ(c.Dna[0][0], 22);  // B's tag 9 beats A's 5
    EXPECT_EQ(c.DnaTag[0][0], 8);
}

TEST_F(MeetBluesTest, TieOfTagsGoesToAAndNoDirectClearsTheDirectBlock) {
    ReadyToMate();
    w().Params.NoDirect = true;
    MarkGenes(a, b, 5, 5);
    // A single weight where B's tag is higher, 6 against 5, shows that equality and not the order
    // of the parents decides the others.
    at(b).DnaTag[2][3] = 6;
    MeetBlues(w(), a, b);
    const Creature& c = at(NewestBlue());
    EXPECT_EQ(c.Dna[0][0], 11);
    EXPECT_EQ(c.DnaTag[0][0], 4);
    EXPECT_EQ(c.Dna[2][3], 22);
    EXPECT_EQ(c.DnaTag[2][3], 5);
    EXPECT_EQ(c.Dna[21][20], 11);  // effector rows keep their memory columns
    EXPECT_EQ(c.Dna[20][112], 11);
    for (int row = kMemoryCount; row < kDnaRows; ++row)
        for (int col = kMemoryCount; col < kDnaCols; ++col) {
            ASSERT_EQ(c.Dna[row][col], 0);
            ASSERT_EQ(c.DnaTag[row][col], 0);
        }
}

TEST_F(MeetBluesTest, MutationRedrawsWeightsWithTag100) {
    ReadyToMate();
    w().Params.MutationValue = 1.0f;  // 1000 > every Random(1000)
    MarkGenes(a, b, 5, 5);
    MeetBlues(w(), a, b);
    const Creature& c = at(NewestBlue());
    int unchanged = 0;
    for (int row = 0; row < kDnaRows; ++row)
        for (int col = 0; col < kDnaCols; ++col) {
            // A redraw in mating sets tag 100, where a mutation in creation sets 60.
            ASSERT_EQ(c.DnaTag[row][col], 100);
            ASSERT_GE(c.Dna[row][col], -125);
            ASSERT_LE(c.Dna[row][col], 125);
            unchanged += c.Dna[row][col] == 11;
        }
    // A redraw hits 11 by chance once in 251, about 17 times over 4181 weights, so 100 leaves
    // ample room.
    EXPECT_LT(unchanged, 100);
}

TEST_F(MeetBluesTest, PredatorOffGivesCarnivoryZeroButRedFollowsA) {
    ReadyToMate();
    w().Params.PredatorOn = false;
    at(a).Carnivory = 1.0f;
    const Rng start = w().Rand;
    MeetBlues(w(), a, b);
    const Creature& c = at(NewestBlue());
    EXPECT_EQ(c.Carnivory, 0.0f);
    // Red comes from A's own carnivory of 1, not from the child's 0; at 0.5 it is 150.
    EXPECT_EQ(c.Color >> 16, 250u);
    EXPECT_FLOAT_EQ(at(b).Fuel, 750.0f);  // no predation
    // No Random(200) without predation.
    Rng r = start;
    SkipDraws(r, 1, 125);
    SkipDraws(r, kDnaSize, 0);
    SkipDraws(r, 2, 101);
    SkipDraws(r, 1, 150);
    SkipDraws(r, 1, 21);
    SkipDraws(r, 1, 100);
    SkipDraws(r, kDnaSize, 1000);
    EXPECT_EQ(w().Rand.Seed, r.Seed);
}

TEST_F(MeetBluesTest, HerbivoreChildrenStayWithinZeroAndOneTenth) {
    int zero = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        w().Rand.Seed = seed;
        ReadyToMate();
        MeetBlues(w(), a, b);
        const float carn = at(NewestBlue()).Carnivory;
        ASSERT_GE(carn, 0.0f);
        ASSERT_LT(carn, 0.1f);
        zero += carn == 0.0f;
    }
    // The sum runs from -0.1 to 0.099 and is cut at 0, so 101 of the 200 possible draws give 0.
    // About half the children are expected there.
    EXPECT_GT(zero, 70);
    EXPECT_LT(zero, 130);
}

TEST_F(MeetBluesTest, ChildCarnivoryIsLimitedToOne) {
    ReadyToMate();
    at(a).Carnivory = 0.95f;  // B keeps 5 %, enough to mate
    int atOne = 0;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        w().Rand.Seed = seed;
        // A takes 9500 and leaves B 500, above the 250 needed. From ReadyToMate's 1000 only 50
        // would remain and no child would be born.
        at(a).Fuel = at(b).Fuel = 10000.0f;
        const int32_t before = w().LiveCount;
        MeetBlues(w(), a, b);
        ASSERT_EQ(w().LiveCount, before + 1);
        const float carn = at(NewestBlue()).Carnivory;
        ASSERT_LE(carn, 1.0f);
        ASSERT_GE(carn, 0.85f);
        atOne += carn == 1.0f;
    }
    // 0.95 plus up to 0.099 passes 1 for about a quarter of the draws, so around 25 of 100
    // children should sit at the limit.
    EXPECT_GT(atOne, 10);
}

}  // namespace
}  // namespace ambrel
