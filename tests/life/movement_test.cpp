/*
 * Runs MoveAndFeed on one creature at a time and checks the fuel gained from the background, the
 * charge for thinking, and the resulting position and cell. Flags in world.Params select the path:
 * feeding with Bg, brain or random walk for blues with DNA, while greens step at random. StartTurn
 * is called on each creature before its first move, and random steps are made predictable by a
 * seed from SeedFor.
 */
#include "life/Movement.h"

#include <gtest/gtest.h>

#include "brain/BrainTestWorld.h"

namespace ambrel {
namespace {

using testing::BrainTestWorld;
using testing::SeedFor;

class Movement : public BrainTestWorld {
  protected:
    void SetUp() override {
        // KG scales the green channel into fuel: with 0.02 a full 255 gives 5.1.
        world.Params.KG = 0.02f;
        world.Params.GreenMove = true;
    }
};

TEST_F(Movement, FeedingFromTheGreenChannelBeforeTheMove) {
    struct Case {
        int kind;
        bool bg, dna;
        float kg;
        double gain;
    };
    // A green channel of 255 yields 255 x KG, so 5.1 at 0.02 and -255 at -1, with brains on or
    // off; with Bg off the same pixel yields nothing.
    for (const Case k :
         {Case{kKindGreen, true, true, 0.02f, 5.1}, Case{kKindBlue, true, false, 0.02f, 5.1},
          Case{kKindBlue, true, true, -1.0f, -255.0}, Case{kKindGreen, false, true, 0.02f, 0.0},
          Case{kKindBlue, false, false, 0.02f, 0.0}}) {
        world.Params.Bg = k.bg;
        world.Params.DNA = k.dna;
        world.Params.KG = k.kg;
        world.Params.RRandom = false;
        Creature& c = Add(k.kind, 7, 8, 300.0f);
        StartTurn(c);
        world.Bg.Fill(0);
        SetPixel(7, 8, 0x0000FF00);
        MoveAndFeed(world, c);
        EXPECT_NEAR(c.Fuel, 300.0 + k.gain, 1e-4) << "kind " << k.kind << " bg " << k.bg;
    }
}

TEST_F(Movement, BrainCostOnlyAboveOneUnitOfFuel) {
    // Effector 36 does nothing but think: 125 * 127 = 15875 of load, no step.
    // One unit of load costs BrainPrice / (112 * 36 * 125) of fuel.
    world.Params.Bg = false;
    // This is 1 / 504000, so a load of 15875 costs about 0.0315 at price 1 and 1.575 at price 50;
    // the last case ends near -0.565.
    constexpr double kPerLoad = 1.0 / 112 / 36 / 125;
    struct Case {
        float fuel, price;
        double after;
    };
    const Case cases[] = {
        {1.0f, 50.0f, 1.0},                          // at one unit: free
        {0.5f, 50.0f, 0.5},                          // below: free
        {10.0f, 1.0f, 10.0 - 15875 * kPerLoad},      // above: the load at the price
        {10.0f, 2.0f, 10.0 - 2 * 15875 * kPerLoad},  // twice the price, twice the charge
        // The whole charge is taken even when it leaves the fuel below zero.
        {1.01f, 50.0f, 1.01 - 50 * 15875 * kPerLoad},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "fuel " << k.fuel << " price " << k.price);
        world.Params.BrainPrice = k.price;
        Creature& c = AddBlue(100, 200, k.fuel);
        StartTurn(c);
        c.Dna[36][63] = 127;
        // The fractions show that the cell is the truncated position: 100.75 gives 100.
        c.X = 100.75f;
        c.Y = 200.25f;
        // A stale load that the call must overwrite, even in the cases where thinking is free.
        world.BrainLoad = 123456789;
        MoveAndFeed(world, c);
        EXPECT_EQ(world.BrainLoad, 15875);
        EXPECT_NEAR(c.Fuel, k.after, 1e-6);
        EXPECT_EQ(c.Fuel < 0.0f, k.after < 0.0);
        EXPECT_EQ(c.CellX, 100);
        EXPECT_EQ(c.CellY, 200);
    }
}

TEST_F(Movement, BrainMoveDerivesTheCellFromTheWrappedPosition) {
    world.Params.Bg = false;
    world.Params.RRandom = false;
    Creature& c = AddBlue(0, 0);
    StartTurn(c);
    c.X = 0.2f;
    c.Y = 0.2f;
    // Effector 33 (left) from the constant -125 receptor: 125 * 127 / 896 = 17.
    c.Dna[33][53] = -127;
    MoveAndFeed(world, c);
    EXPECT_EQ(c.Effectors[33], 17);
    // The step to -0.8 wraps by adding 511, not 512, which gives 510.2, and the cell is cut from
    // that wrapped value.
    EXPECT_NEAR(c.X, 0.2 - 1.0 + 511.0, 1e-4);
    EXPECT_EQ(c.CellX, 510);
    EXPECT_EQ(c.CellY, 0);
}

TEST_F(Movement, RandomWalkWithBrainsOffCrossesCellZeroUnwrapped) {
    world.Params.DNA = false;
    world.Params.Bg = false;
    Creature& c = AddBlue(0, 0);
    StartTurn(c);
    c.X = 0.5f;
    c.Y = 0.5f;
    // Draws for X then Y, per turn: -1, +1; then -1, 0.
    world.Rand.Seed = SeedFor(3, {0, 2, 0, 1});
    MoveAndFeed(world, c);
    // -0.5 truncates towards zero to cell 0; after the next step -1.5 truncates to -1, which wraps
    // to 511. X itself stays negative.
    EXPECT_EQ(c.X, -0.5f);
    EXPECT_EQ(c.Y, 1.5f);
    EXPECT_EQ(c.CellX, 0);
    EXPECT_EQ(c.CellY, 1);
    MoveAndFeed(world, c);
    EXPECT_EQ(c.X, -1.5f);
    EXPECT_EQ(c.Y, 1.5f);
    EXPECT_EQ(c.CellX, 511);
    EXPECT_EQ(c.CellY, 1);
    EXPECT_EQ(c.Fuel, 100.0f) << "the walk is free";
}

TEST_F(Movement, GreenStepsByCellAndWraps) {
    world.Params.Bg = false;
    Creature& g = AddGreen(0, 511);
    // Positions unrelated to the cell: a green steps by CellX and CellY, and X and Y must come out
    // unchanged.
    g.X = 3.0f;
    g.Y = 4.0f;
    StartTurn(g);
    // Draws 0 and 2 mean steps of -1 and +1, so cell (0, 511) goes to (511, 0).
    world.Rand.Seed = SeedFor(3, {0, 2});
    MoveAndFeed(world, g);
    EXPECT_EQ(g.CellX, 511);
    EXPECT_EQ(g.CellY, 0);
    EXPECT_EQ(g.X, 3.0f);
    EXPECT_EQ(g.Y, 4.0f);
}

TEST_F(Movement, MarksRefuseAGreenFromRed96) {
    struct Case {
        bool onMarks;
        uint32_t target;
        bool moves;
    };
    // Only the red byte counts: 0x60 = 96 refuses the step, while 0x5F = 95 allows it even with
    // green and blue full.
    for (const Case k : {Case{true, 0x00600000, false}, Case{true, 0x00FFFFFF, false},
                         Case{true, 0x005FFFFF, true}, Case{false, 0x00FF0000, true}}) {
        world.Params.GreenOnMarks = k.onMarks;
        Creature& g = AddGreen(10, 10, 50.0f);
        StartTurn(g);
        world.Bg.Fill(0);
        SetPixel(10, 10, 0x0000FF00);  // food on the creature's own cell
        SetPixel(11, 9, k.target);
        // Draws 2 and 0 step by +1 and -1, from (10, 10) to (11, 9), the cell painted with the
        // target. This copy is advanced by two draws to give the seed the world must end with.
        Rng expected{SeedFor(3, {2, 0})};
        world.Rand.Seed = expected.Seed;
        expected.Random(3);
        expected.Random(3);
        MoveAndFeed(world, g);
        EXPECT_NEAR(g.Fuel, 55.1, 1e-4) << "fed before the step";
        EXPECT_EQ(g.CellX, k.moves ? 11 : 10) << std::hex << k.target;
        EXPECT_EQ(g.CellY, k.moves ? 9 : 10) << std::hex << k.target;
        EXPECT_EQ(world.Rand.Seed, expected.Seed) << "two draws, refused or not";
    }
}

}  // namespace
}  // namespace ambrel
