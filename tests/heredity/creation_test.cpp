/*
 * Checks the creation of one creature at a time, mostly against a second generator started from
 * the same seed. Such a test copies the seed before it calls CreateCreature, replays the expected
 * draws on the copy and then compares both seeds, so a missing or extra draw shows even when the
 * record looks right. A draw moves the seed one step whatever its range, so equal seeds prove the
 * number of draws, while the compared weights and tags prove their order and use. Blue tests that
 * need a parent with history fill the world's DefaultGene before the call.
 */
#include "heredity/Creation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace ambrel {
namespace {

// A default gene with a spread of weights and tags, including 0, 1 and 120.
void FillGene(Creature& gene) {
    gene.Generation = 17;
    gene.Color = 0x00123456;
    for (int r = 0; r < kDnaRows; ++r)
        for (int c = 0; c < kDnaCols; ++c) {
            // Weights run from -125 to 125 and tags from 0 to 120. Row 1, column 2 gets 45 - 125 =
            // -80 and tag 23; cell 0,0 gets -125 and tag 0.
            gene.Dna[r][c] = int8_t((r * 31 + c * 7) % 251 - 125);
            gene.DnaTag[r][c] = uint8_t((r * 13 + c * 5) % 121);
        }
}

// Both conditions must hold, so row 20 is outside at any column and column 20 at any row. With 37
// rows and 113 columns the block has 16 x 92 = 1472 weights.
bool InNoDirectBlock(int r, int c) {
    return r >= 21 && c >= 21;
}

class CreationTest : public ::testing::Test {
  protected:
    World world;
    void SetUp() override { world.Rand.Seed = 12345; }
};

TEST_F(CreationTest, GreenDrawsFourThousandOneHundredEightyOneAndHasNoWeights) {
    Rng expected{world.Rand.Seed};
    // One draw per weight, 37 x 113 = 4181, although the weights end as 0. Without these draws
    // everything created later would draw differently.
    for (int i = 0; i < kDnaSize; ++i) expected.Random(201);
    world.Params.GreenFuelInit = 321.5f;

    const CreatureId id = CreateCreature(world, 7, 9, kKindGreen, false);
    const Creature& c = world[id];

    EXPECT_EQ(world.Rand.Seed, expected.Seed);
    EXPECT_EQ(c.Kind, kKindGreen);
    EXPECT_EQ(c.Dead, 0);
    EXPECT_EQ(c.Fuel, 321.5f);
    EXPECT_EQ(c.Age, 0);
    EXPECT_EQ(c.X, 7.0f);
    EXPECT_EQ(c.Y, 9.0f);
    EXPECT_EQ(c.CellX, 7);
    EXPECT_EQ(c.CellY, 9);
    EXPECT_EQ(c.Color, 0x808080u);
    EXPECT_TRUE(
        std::all_of(&c.Dna[0][0], &c.Dna[0][0] + kDnaSize, [](int8_t w) { return w == 0; }));
    EXPECT_EQ(world.BlueCount, 0);
    EXPECT_EQ(world.BlueTotal, 0);
    EXPECT_EQ(world.KindStats[kKindGreen].Head, id);
    EXPECT_EQ(world.Grid(kKindGreen, 7, 9), id);
}

TEST_F(CreationTest, GreenDrawsTheSameFromAnySeed) {
    for (uint32_t seed : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
        world.Rand.Seed = seed;
        Rng expected{seed};
        for (int i = 0; i < kDnaSize; ++i) expected.Random(201);
        CreateCreature(world, 0, 0, kKindGreen, true);  // ExactCopy means nothing to a green
        EXPECT_EQ(world.Rand.Seed, expected.Seed) << seed;
    }
}

TEST_F(CreationTest, EmptyDefaultGeneGivesRandomBrainsWithFreshTags) {
    world.Params.NoDirect = false;
    Rng expected{world.Rand.Seed};
    int8_t expectedDna[kDnaSize];
    for (int i = 0; i < kDnaSize; ++i) {
        // Each weight takes its mutation test and then its new value. Drawing all tests first
        // would leave the same seed but other weights, which the memcmp below catches.
        EXPECT_EQ(expected.Random(0), 0u);  // tag 0 always mutates while MutationValue > 0
        expectedDna[i] = int8_t(int(expected.Random(251)) - 125);
    }

    const CreatureId id = CreateCreature(world, 3, 4, kKindBlue, false);
    const Creature& c = world[id];

    EXPECT_EQ(world.Rand.Seed, expected.Seed);
    EXPECT_EQ(std::memcmp(&c.Dna[0][0], expectedDna, kDnaSize), 0);
    EXPECT_TRUE(std::all_of(&c.DnaTag[0][0], &c.DnaTag[0][0] + kDnaSize,
                            [](uint8_t t) { return t == 60; }));
    const auto [lo, hi] = std::minmax_element(&c.Dna[0][0], &c.Dna[0][0] + kDnaSize);
    EXPECT_GE(*lo, -125);
    EXPECT_LE(*hi, 125);
    EXPECT_EQ(c.Fuel, world.Params.RedFuelInit);
    EXPECT_EQ(c.Color, 0x808080u);
    EXPECT_EQ(world.BlueCount, 1);
    EXPECT_EQ(world.BlueTotal, 1);
    EXPECT_EQ(world.Grid(kKindBlue, 3, 4), id);
}

// Mutation chance per weight follows the tag: Random(1000 T) < 1000 x 128 x MutationValue.
TEST_F(CreationTest, BlueMutatesWeightsByTagInRowMajorOrder) {
    world.Params.NoDirect = false;
    FillGene(*world.DefaultGene);
    const Creature& gene = *world.DefaultGene;
    // Tags 1 and 2 mutate for certain, since Random(1000) and Random(2000) stay below 2560. Tag 3
    // does so in about 85 % of draws, tag 120 in about 2 %.
    const double threshold = 1000.0 * double(world.Params.MutationValue) * 128.0;  // 2560
    Rng expected{world.Rand.Seed};
    int mutated = 0;
    Creature want;
    for (int r = 0; r < kDnaRows; ++r)
        for (int c = 0; c < kDnaCols; ++c) {
            const uint8_t tag = gene.DnaTag[r][c];
            // A mutation takes a second draw, so each weight's outcome decides which draw the next
            // weight gets.
            if (threshold > double(expected.Random(1000u * tag))) {
                want.Dna[r][c] = int8_t(int(expected.Random(251)) - 125);
                want.DnaTag[r][c] = 60;
                ++mutated;
            } else {
                want.Dna[r][c] = gene.Dna[r][c];
                want.DnaTag[r][c] = uint8_t(std::max(0, tag - 1));
            }
        }
    // Both branches must have run, or the comparison would prove only one of them.
    ASSERT_GT(mutated, 0);
    ASSERT_LT(mutated, kDnaSize);

    const Creature& c = world[CreateCreature(world, 0, 0, kKindBlue, false)];

    EXPECT_EQ(world.Rand.Seed, expected.Seed);
    EXPECT_EQ(std::memcmp(c.Dna, want.Dna, sizeof c.Dna), 0);
    EXPECT_EQ(std::memcmp(c.DnaTag, want.DnaTag, sizeof c.DnaTag), 0);
    EXPECT_EQ(c.Generation, 17);
    EXPECT_EQ(c.Color, 0x00123456u);
}

// Tags lose one even in an exact copy and stop at 0. FillGene's tag 0 at cell 0,0 reaches that
// floor; without it the byte would wrap to 255.
void ExpectExactCopy(const Creature& c, const Creature& gene) {
    EXPECT_EQ(std::memcmp(c.Dna, gene.Dna, sizeof c.Dna), 0);
    for (int r = 0; r < kDnaRows; ++r)
        for (int col = 0; col < kDnaCols; ++col)
            ASSERT_EQ(c.DnaTag[r][col], std::max(0, gene.DnaTag[r][col] - 1)) << r << "," << col;
}

TEST_F(CreationTest, ZeroMutationValueCopiesButStillDrawsPerWeight) {
    world.Params.NoDirect = false;
    world.Params.MutationValue = 0.0f;
    FillGene(*world.DefaultGene);
    Rng expected{world.Rand.Seed};
    // With a threshold of 0 no draw can lie below it, so the second draw never comes and each
    // weight costs exactly one.
    for (int i = 0; i < kDnaSize; ++i)
        expected.Random(1000u * (&world.DefaultGene->DnaTag[0][0])[i]);

    const Creature& c = world[CreateCreature(world, 0, 0, kKindBlue, false)];

    EXPECT_EQ(world.Rand.Seed, expected.Seed);
    ExpectExactCopy(c, *world.DefaultGene);
}

TEST_F(CreationTest, ExactCopyLeavesTheGeneratorUntouched) {
    world.Params.NoDirect = false;
    FillGene(*world.DefaultGene);
    // ExactCopy skips the mutation test itself, unlike a MutationValue of 0, which gives the same
    // genes but moves the seed.
    const uint32_t seed = world.Rand.Seed;

    const Creature& c = world[CreateCreature(world, 0, 0, kKindBlue, true)];

    EXPECT_EQ(world.Rand.Seed, seed);
    ExpectExactCopy(c, *world.DefaultGene);
    EXPECT_EQ(world.BlueTotal, 1);
}

TEST_F(CreationTest, NoDirectClearsEffectorRowsBeyondTheMemoryColumns) {
    world.Params.NoDirect = true;
    FillGene(*world.DefaultGene);
    const Creature& gene = *world.DefaultGene;

    const Creature& c = world[CreateCreature(world, 0, 0, kKindBlue, true)];

    for (int r = 0; r < kDnaRows; ++r)
        for (int col = 0; col < kDnaCols; ++col) {
            if (InNoDirectBlock(r, col)) {
                ASSERT_EQ(c.Dna[r][col], 0) << r << "," << col;
                ASSERT_EQ(c.DnaTag[r][col], 0) << r << "," << col;
            } else {
                ASSERT_EQ(c.Dna[r][col], gene.Dna[r][col]) << r << "," << col;
                ASSERT_EQ(c.DnaTag[r][col], std::max(0, gene.DnaTag[r][col] - 1));
            }
        }
}

TEST_F(CreationTest, NoDirectStillDrawsForTheClearedBlock) {
    world.Params.NoDirect = true;  // the cleared weights are drawn first, like all others
    Rng expected{world.Rand.Seed};
    // The default gene is empty here, so each weight mutates and takes two draws: 8362 in all,
    // 1472 cleared weights included.
    for (int i = 0; i < kDnaSize; ++i) expected.Random(0), expected.Random(251);

    const Creature& c = world[CreateCreature(world, 0, 0, kKindBlue, false)];

    EXPECT_EQ(world.Rand.Seed, expected.Seed);
    // These cells lie on both sides of the block's edge: the last column of row 20 and column 20
    // of row 21 keep the fresh tag, while 21,21 and 36,112 are the block's first and last corners.
    EXPECT_EQ(c.DnaTag[20][112], 60);
    EXPECT_EQ(c.DnaTag[21][20], 60);
    EXPECT_EQ(c.DnaTag[21][21], 0);
    EXPECT_EQ(c.Dna[36][112], 0);
}

TEST_F(CreationTest, TwoCreaturesOnOneCellBothLiveAndTheSecondIsInTheGrid) {
    const CreatureId first = CreateCreature(world, 5, 5, kKindBlue, true);
    const CreatureId second = CreateCreature(world, 5, 5, kKindBlue, true);
    EXPECT_EQ(world.Grid(kKindBlue, 5, 5), second);
    EXPECT_EQ(world.KindStats[kKindBlue].Head, second);
    // The grid holds one creature per cell, so the first is now reached only through the list.
    EXPECT_EQ(world[second].Next, first);
    EXPECT_EQ(world.BlueCount, 2);
}

// At the cap a green takes the newest blue's record and keeps what creation
// does not set for a green: tags, colour, carnivory, receptors and memory.
TEST_F(CreationTest, GreenOnAReusedBlueRecordKeepsTheFieldsItDoesNotSet) {
    FillGene(*world.DefaultGene);
    const CreatureId blue = CreateCreature(world, 2, 3, kKindBlue, true);
    world[blue].Carnivory = 0.75f;
    world[blue].Effectors[4] = 99;
    world[blue].Receptors[10] = -7;
    const uint8_t tag = world[blue].DnaTag[0][0];
    // Raising the count by hand puts the store past its cap without filling it. The next creation
    // must then reuse a record, and the count stays as it is.
    world.LiveCount = kLiveCap + 1;

    const CreatureId green = CreateCreature(world, 8, 8, kKindGreen, false);

    ASSERT_EQ(green, blue);
    const Creature& c = world[green];
    EXPECT_EQ(c.Kind, kKindGreen);
    EXPECT_EQ(c.Color, 0x00123456u);
    EXPECT_EQ(c.Carnivory, 0.75f);
    EXPECT_EQ(c.Effectors[4], 99);
    EXPECT_EQ(c.Receptors[10], -7);
    EXPECT_EQ(c.DnaTag[0][0], tag);
    // The blue held -125 here, so this 0 was written by the green's creation.
    EXPECT_EQ(c.Dna[0][0], 0);
    EXPECT_EQ(world.BlueCount, 0);
    EXPECT_EQ(world.LiveCount, kLiveCap + 1);
    // The blue has to leave its list and its grid cell before the record turns green, or both
    // would still lead to it as a blue.
    EXPECT_EQ(world.KindStats[kKindBlue].Head, kNoCreature);
    EXPECT_EQ(world.Grid(kKindBlue, 2, 3), kNoCreature);
    EXPECT_EQ(world.Grid(kKindGreen, 8, 8), green);
}

}  // namespace
}  // namespace ambrel
