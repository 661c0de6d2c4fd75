/*
 * Checks the brain's arithmetic from the smallest rule up: a neuron's sum to its output, the
 * sigmoid term, the step with its fuel charge and wrapping, and then whole evaluations through
 * EvaluateBrain. Expected values are worked out by hand from the few weights a test sets, apart
 * from the test of MemSteps, which compares random brains with each other. The fixtures give each
 * of their tests a fresh world, but the cases looped over inside one test share it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "brain/Brain.h"
#include "brain/BrainTestWorld.h"

namespace ambrel {
namespace {

using testing::BrainTestWorld;

TEST(NeuronRule, DividesBy896TowardZeroAndClamps) {
    struct Case {
        int32_t sum;
        int output;
    };
    // -895 gives 0 where rounding down would give -1. 125 * 896 + 895 still divides to 125 by
    // itself, while 126 * 896 is the first sum that needs the clamp.
    for (const Case k : {Case{0, 0}, Case{895, 0}, Case{896, 1}, Case{-895, 0}, Case{-896, -1},
                         Case{125 * 896, 125}, Case{125 * 896 + 895, 125}, Case{126 * 896, 125},
                         Case{INT_MAX, 125}, Case{-125 * 896 - 895, -125}, Case{-126 * 896, -125},
                         Case{INT_MIN + 1, -125}}) {
        EXPECT_EQ(NeuronOutput(k.sum), k.output) << "S = " << k.sum;
    }
}

// The first argument is the receptor x and the second the weight w; the term is |x| * (w * x) /
// 100, so x counts squared but keeps its sign. For -10 and -7 that is 10 * 70 / 100 = 7, and for
// -128 twice it is 2097152 / 100, cut to 20971.
TEST(NeuronRule, SigmTermsKeepTheSignAndTruncate) {
    EXPECT_EQ(SigmTerm(-125, 100), -125 * 125);
    EXPECT_EQ(SigmTerm(10, -7), -7);
    EXPECT_EQ(SigmTerm(-10, -7), 7);
    EXPECT_EQ(SigmTerm(3, 3), 0);
    EXPECT_EQ(SigmTerm(-128, -128), 20971);
}

class Step : public BrainTestWorld {
  protected:
    // A price other than 1 makes a charge that leaves out the factor fail the fuel check.
    void SetUp() override { world.Params.StepPrice = 2.0f; }
};

TEST_F(Step, MovementEffectorsToStepAndCharge) {
    struct Case {
        const char* name;
        int e32, e33, e34, e35, e1;
        bool sigm;
        uint32_t pixel;  // Bg on when nonzero
        float kb;
        double dx, dy;
    };
    // The step is the unit vector along (e32 - e33, e34 - e35): 30 left and 40 down have length 50
    // and give (-0.6, 0.8), and a zero length gives no step. Sigm scales it by (|E1| + 1) / 63, so
    // 125 and -125 both give 126 / 63 = 2. A full blue byte in the pixel scales it by 1 - KB,
    // which is 0.3 for 0.7 and turns the step round for 1.5.
    const Case cases[] = {
        {"all zero", 0, 0, 0, 0, 0, false, 0, 0.7f, 0.0, 0.0},
        {"right", 125, 0, 0, 0, 0, false, 0, 0.7f, 1.0, 0.0},
        {"diagonal", 125, 0, 0, 125, 0, false, 0, 0.7f, 0.70710678, -0.70710678},
        {"cancelling", 100, 100, 0, 0, 0, false, 0, 0.7f, 0.0, 0.0},
        {"down-left", 0, 30, 40, 0, 0, false, 0, 0.7f, -0.6, 0.8},
        {"Sigm, E1 0", 125, 0, 0, 0, 0, true, 0, 0.7f, 125.0 / 7875.0, 0.0},
        {"Sigm, E1 125", 125, 0, 0, 0, 125, true, 0, 0.7f, 2.0, 0.0},
        {"Sigm, E1 -125", 125, 0, 0, 0, -125, true, 0, 0.7f, 2.0, 0.0},
        {"blue drag", 125, 0, 0, 0, 0, false, 0x000000FF, 0.7f, 0.3, 0.0},
        {"drag, no blue", 125, 0, 0, 0, 0, false, 0x00FFFF00, 0.7f, 1.0, 0.0},
        {"drag backwards", 125, 0, 0, 0, 0, false, 0x000000FF, 1.5f, -0.5, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Creature& c = AddBlue(20, 30, 10.0f);
        c.X = 20.5f;
        c.Y = 30.5f;
        c.Effectors[32] = int8_t(k.e32);
        c.Effectors[33] = int8_t(k.e33);
        c.Effectors[34] = int8_t(k.e34);
        c.Effectors[35] = int8_t(k.e35);
        c.Effectors[1] = int8_t(k.e1);
        world.Params.Sigm = k.sigm;
        world.Params.Bg = k.pixel != 0;
        world.Params.KB = k.kb;
        SetPixel(20, 30, k.pixel);

        const BrainStep step = ComputeStep(world, c);
        EXPECT_NEAR(step.Dx, k.dx, 1e-6);
        EXPECT_NEAR(step.Dy, k.dy, 1e-6);

        ChargeAndMove(world, c, step);
        // The charge is on |dx| + |dy|, not on the length, so the diagonal unit step costs 1.414 *
        // 2 = 2.83 fuel where the straight one costs 2.
        EXPECT_NEAR(c.Fuel, 10.0 - (std::abs(k.dx) + std::abs(k.dy)) * 2.0, 1e-5);
        EXPECT_FLOAT_EQ(c.X, float(20.5 + double(step.Dx)));
        EXPECT_FLOAT_EQ(c.Y, float(30.5 + double(step.Dy)));
        EXPECT_EQ(c.CellX, 20) << "the cell is the caller's to derive";
    }
}

TEST_F(Step, EachCoordinateWrapsOnceByFieldMask) {
    struct Case {
        int32_t mask;
        float from, step, to;
    };
    // The distance added or taken off is FieldMask itself, not the side: 510.8 + 0.5 = 511.3 comes
    // back as 0.3, and 0.2 - 0.5 = -0.3 as 510.7. Exactly 0 and exactly 511 stay, since a
    // coordinate wraps only beyond those bounds.
    for (const Case k : {Case{511, 510.8f, 0.5f, 0.3f}, Case{511, 0.2f, -0.5f, 510.7f},
                         Case{511, 511.0f, 0.0f, 511.0f}, Case{511, 0.0f, 0.0f, 0.0f},
                         Case{31, 31.0f, 0.5f, 0.5f}, Case{31, 0.25f, -0.5f, 30.75f}}) {
        world.Params.FieldMask = k.mask;
        Creature& c = AddBlue(0, 0);
        c.X = c.Y = k.from;
        ChargeAndMove(world, c, {k.step, k.step});
        EXPECT_NEAR(c.X, k.to, 1e-4) << k.from << " + " << k.step;
        // Both coordinates start and move alike, so the check of X holds for Y as well.
        EXPECT_EQ(c.X, c.Y);
    }
}

class Evaluate : public BrainTestWorld {
  protected:
    // Memory neuron 0 reads the constant +125 and its own last output;
    // effector 21 reads memory input 0.
    Creature& HiddenLayerCreature() {
        SilenceReceptors();
        // Has to follow SilenceReceptors, which switches memory off.
        world.Params.MemOn = true;
        Creature& c = AddBlue(10, 10);
        StartTurn(c);
        c.Dna[0][63] = 127;
        c.Dna[0][0] = 127;
        c.Dna[21][0] = 127;
        c.Effectors[0] = 100;
        return c;
    }

    // Weights take all 256 byte values, while effectors stay in -125..125, the range a neuron can
    // output.
    void FillRandomBrain(Creature& c, uint32_t seed) {
        Rng r{seed};
        for (auto& row : c.Dna)
            for (auto& w : row) w = int8_t(r.Random(256));
        for (auto& e : c.Effectors) e = int8_t(int(r.Random(251)) - 125);
    }
};

// With every weight 0 each sum is 0 whatever the receptors hold, so there is no load to pay for
// and no direction to move in.
TEST_F(Evaluate, EmptyBrainStandsStillAtNoCost) {
    Creature& c = AddBlue(10, 10, 50.0f);
    StartTurn(c);
    world.BrainLoad = 0;
    EvaluateBrain(world, c);
    EXPECT_EQ(world.BrainLoad, 0);
    EXPECT_EQ(c.Fuel, 50.0f);
    EXPECT_EQ(c.X, 10.5f);
    EXPECT_EQ(c.Y, 10.5f);
    for (int e : c.Effectors) EXPECT_EQ(e, 0);
}

TEST_F(Evaluate, MemoryInputsDuringThePassesAndAfter) {
    struct Case {
        bool recur;
        int memory0, effector21;
        int64_t load;
    };
    // Recurrent: 125 * 127 + 100 * 127 = 28575 -> 31; then 31 * 127 = 3937 -> 4.
    // Hidden layer: 15875 -> 17; then 17 * 127 = 2159 -> 2.
    for (const Case k : {Case{true, 31, 4, 28575 + 3937}, Case{false, 17, 2, 15875 + 2159}}) {
        // A new creature for each case, because an evaluation overwrites the outputs and memory
        // inputs it started from.
        Creature& c = HiddenLayerCreature();
        world.Params.MemRecur = k.recur;
        world.BrainLoad = 0;
        EvaluateBrain(world, c);
        EXPECT_EQ(c.Effectors[0], k.memory0) << "recur " << k.recur;
        // Both modes end with the new output in the memory input. They differ in what neuron 0
        // reads during its pass: the last output 100, or 0 for the hidden layer.
        EXPECT_EQ(c.Receptors[0], k.memory0) << "recur " << k.recur;
        EXPECT_EQ(c.Effectors[21], k.effector21) << "recur " << k.recur;
        EXPECT_EQ(world.BrainLoad, k.load) << "recur " << k.recur;
    }
}

TEST_F(Evaluate, WithMemoryOffTheStoredOutputsStillFeedTheEffectors) {
    Creature& c = HiddenLayerCreature();
    world.Params.MemOn = false;
    // A stale input that must be replaced by the stored output 100 before the effector row is
    // summed; effector 21 then gets 12700 / 896 = 14.
    c.Receptors[0] = -50;
    world.BrainLoad = 0;
    EvaluateBrain(world, c);
    EXPECT_EQ(c.Effectors[0], 100);
    EXPECT_EQ(c.Receptors[0], 100);
    EXPECT_EQ(c.Effectors[21], 100 * 127 / 896);
    EXPECT_EQ(world.BrainLoad, 100 * 127) << "no memory neuron counted";
}

TEST_F(Evaluate, MemStepsMultipliesOnlyTheMemoryLoad) {
    world.Params.RXY = true;
    world.Params.Sigm = true;
    // This creature and the next lie within two cells of (10, 10), the reach of the 5 x 5 view
    // blocks.
    AddGreen(11, 12);
    AddBlue(9, 10);
    int64_t load[3];
    int8_t effectors[3][kEffectorCount];
    const int steps[3] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        Creature& c = AddBlue(10, 10);
        StartTurn(c);
        FillRandomBrain(c, 99);
        // The same seed for the world and for the brain leaves MemSteps as the difference between
        // the runs.
        world.Rand.Seed = 5;
        world.Params.MemSteps = steps[i];
        world.BrainLoad = 0;
        EvaluateBrain(world, c);
        load[i] = world.BrainLoad;
        std::memcpy(effectors[i], c.Effectors, kEffectorCount);
    }
    const int64_t memoryShare = load[1] - load[0];
    EXPECT_GT(memoryShare, 0);
    // With M the load of one memory pass and R the rest, the loads are R + M, R + 2M and R + 4M,
    // so the last exceeds the first by 3M.
    EXPECT_EQ(load[2] - load[0], 3 * memoryShare);
    EXPECT_EQ(0, std::memcmp(effectors[0], effectors[1], kEffectorCount));
    EXPECT_EQ(0, std::memcmp(effectors[0], effectors[2], kEffectorCount));
}

TEST_F(Evaluate, SigmOnTheWholePath) {
    // Receptor 63 is +125: 125 * (127 * 125) / 100 = 19843 -> 22 per weight.
    SilenceReceptors();
    world.Params.Sigm = true;
    Creature& c = AddBlue(10, 10);
    StartTurn(c);
    c.Dna[32][63] = 127;
    c.Dna[32][53] = -127;  // receptor -125: |x| * (w * x) = +19843 as well
    world.BrainLoad = 0;
    EvaluateBrain(world, c);
    // The two terms add up to 39686, and 39686 / 896 is cut to 44.
    EXPECT_EQ(c.Effectors[32], 2 * 19843 / 896);
    EXPECT_EQ(world.BrainLoad, 2 * 19843);
    // The step is scaled by (|E1| + 1) / 63 with E1 = 0: L = 44 * 63.
    EXPECT_NEAR(c.X, 10.5 + 44.0 / (44.0 * 63.0), 1e-6);
}

}  // namespace
}  // namespace ambrel
