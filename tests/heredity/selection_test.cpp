/*
 * Checks how the fittest blue is chosen, saved to the gene file and forgotten again, and how the
 * fitness threshold and the mutation rate change. Fitness here is age times fuel, and world.BestFF
 * is the mark a blue has to exceed. Tests set the world's fields directly, add blues through the
 * fixture, call the function under test and read the result from the world, the recording front
 * end or the gene file in a temporary directory.
 */
#include "heredity/Selection.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "persistence/GeneFile.h"
#include "support/RecordingFrontEnd.h"
#include "world/Store.h"

namespace ambrel {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh world whose WorkDir is a directory of its own, so a gene file found
// there was written by that test.
class SelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ambrel-selection-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        world.WorkDir = dir.string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // A new blue at the head of the blue list.
    CreatureId AddBlue(int32_t age, float fuel) {
        // Kind is left as allocated, which these tests rely on being blue; BlueCount is raised
        // here by hand.
        const CreatureId id = AllocateCreature(world);
        world[id].Age = age;
        world[id].Fuel = fuel;
        InsertCreature(world, id);
        ++world.BlueCount;
        return id;
    }

    bool GeneFileExists() const { return fs::exists(dir / kGeneFileName); }

    World world;
    // Built from world, so it must stay declared after it: members are constructed in order of
    // declaration and destroyed in reverse.
    RecordingFrontEnd front{world};
    fs::path dir;
};

TEST_F(SelectionTest, DetectBestTakesOnlyFitnessAboveThreshold) {
    world.BestFF = 100.0f;
    // 10 x 10 = 100 only equals the threshold, so nothing is chosen, yet the call still returns
    // true.
    const CreatureId equal = AddBlue(10, 10.0f);
    EXPECT_TRUE(DetectBest(world, equal));
    EXPECT_EQ(world.Best, kNoCreature);

    const CreatureId fitter = AddBlue(10, 10.5f);
    EXPECT_TRUE(DetectBest(world, fitter));
    EXPECT_EQ(world.Best, fitter);
    EXPECT_TRUE(GeneFileExists());
    EXPECT_EQ(world.BestFF, 105.0f);  // raised by reading the saved record back
    EXPECT_EQ(world.GenVersion, 1);
    // The chosen blue has age 10, but the default gene holds age 0 afterwards.
    EXPECT_EQ(world.DefaultGene->Age, 0);
}

TEST_F(SelectionTest, DetectBestLeavesALivingBestAlone) {
    const CreatureId first = AddBlue(10, 10.0f);
    ASSERT_TRUE(DetectBest(world, first));
    // Fitness 10000 would beat the 100 left by the first save, so only the living Best holds it
    // back.
    const CreatureId second = AddBlue(100, 100.0f);
    EXPECT_TRUE(DetectBest(world, second));
    EXPECT_EQ(world.Best, first);
    EXPECT_EQ(world.GenVersion, 1);
}

TEST_F(SelectionTest, DetectBestSavesOnlyWithSelectionOnAndBestNotLost) {
    struct Case {
        bool darvin, bestLost, saved;
    };
    for (const Case& c :
         {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "Darvin " << c.darvin << " BestLost " << c.bestLost);
        fs::remove(dir / kGeneFileName);
        // Blues of earlier cases stay in the world; clearing Best and the threshold lets the new
        // one, at fitness 100, be chosen in each case.
        world.Best = kNoCreature;
        world.BestFF = 0.0f;
        world.GenVersion = 0;
        world.Params.Darvin = c.darvin;
        world.BestLost = c.bestLost;
        const CreatureId id = AddBlue(10, 10.0f);
        EXPECT_TRUE(DetectBest(world, id));
        EXPECT_EQ(world.Best, id);
        EXPECT_EQ(GeneFileExists(), c.saved);
        EXPECT_EQ(world.GenVersion, c.saved ? 1 : 0);
        EXPECT_EQ(world.BestFF, c.saved ? 100.0f : 0.0f);  // DetectBest itself leaves it
    }
}

TEST_F(SelectionTest, DetectBestReportsAFailedSave) {
    // A regular file used as the working directory makes the gene file's path impossible to open.
    // TearDown still removes everything, as it uses dir and not WorkDir.
    std::ofstream(dir / "plain") << "x";
    world.WorkDir = (dir / "plain").string();
    const CreatureId id = AddBlue(10, 10.0f);

    EXPECT_FALSE(DetectBest(world, id));

    EXPECT_EQ(front.Messages, std::vector<std::string>{"Invalid filename"});
    EXPECT_EQ(world.GenVersion, 0);
}

TEST_F(SelectionTest, ScanBestKeepsTheFittestNearestTheHead) {
    world.BestFF = 50.0f;
    const CreatureId fittestOld = AddBlue(30, 10.0f);  // 300
    AddBlue(5, 10.0f);                                 // 50: equal to the threshold
    const CreatureId tieOlder = AddBlue(20, 20.0f);    // 400
    const CreatureId tieNewer = AddBlue(40, 10.0f);    // 400, nearest the head
    AddBlue(10, 20.0f);                                // 200
    world.BestLost = true;

    ScanBest(world, false);

    // A walk from the head meets tieNewer first, and an equal 400 further on must not displace it.
    EXPECT_EQ(world.Best, tieNewer);
    EXPECT_NE(world.Best, tieOlder);
    EXPECT_NE(world.Best, fittestOld);
    EXPECT_EQ(world.BestFF, 400.0f);
    EXPECT_FALSE(world.BestLost);
}

TEST_F(SelectionTest, ScanBestDoesNotTakeFitnessEqualToThreshold) {
    world.BestFF = 50.0f;
    AddBlue(5, 10.0f);
    ScanBest(world, false);
    EXPECT_EQ(world.Best, kNoCreature);
    EXPECT_EQ(world.BestFF, 50.0f);
}

TEST_F(SelectionTest, ScanBestDrawsTheMaximaTowardsTheLargestSeen) {
    struct Case {
        int32_t maxAgeSeen;
        float maxFuelSeen;
        int32_t age;
        float fuel;
        int32_t ageAfter;
        float fuelAfter;
    };
    // Row 1: the largest values, 40 and 600, lie below the maxima, so each maximum goes halfway:
    // (100 + 40) / 2 = 70 and (1000 + 600) / 2 = 800. Row 2: 41 and 6.5 exceed the maxima and are
    // taken whole. Row 3: with the floor of 1, (11 + 1) / 2 = 6.
    const Case cases[] = {
        {100, 1000.0f, 40, 600.0f, 70, 800.0f},
        {10, 5.0f, 41, 6.5f, 41, 6.5f},
        {11, 1.0f, 0, 0.5f, 6, 1.0f},  // the largest start at 1 and 1.0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxAgeSeen);
        ClearWorld(world);
        world.MaxAgeSeen = c.maxAgeSeen;
        world.MaxFuelSeen = c.maxFuelSeen;
        AddBlue(c.age, c.fuel);
        // The lesser blue is nearer the head, so the result must come from the whole list and not
        // from its first entry.
        AddBlue(c.age / 2, c.fuel / 2);
        ScanBest(world, false);
        EXPECT_EQ(world.MaxAgeSeen, c.ageAfter);
        EXPECT_FLOAT_EQ(world.MaxFuelSeen, c.fuelAfter);
    }
}

TEST_F(SelectionTest, ScanBestOverNoBluesOnlyEasesTheMaxima) {
    world.Best = 42;
    world.BestFF = 9.0f;
    world.MaxAgeSeen = 9;
    world.MaxFuelSeen = 3.0f;
    ScanBest(world, false);
    EXPECT_EQ(world.Best, 42u);
    EXPECT_EQ(world.BestFF, 9.0f);
    // With no blue seen the largest stay at 1 and 1.0: (9 + 1) / 2 = 5 and (3 + 1) / 2 = 2.
    EXPECT_EQ(world.MaxAgeSeen, 5);
    EXPECT_EQ(world.MaxFuelSeen, 2.0f);
}

TEST_F(SelectionTest, ScanBestRefreshesTheViewOnlyWhenAsked) {
    const CreatureId id = AddBlue(10, 10.0f);
    ScanBest(world, false);
    EXPECT_FALSE(front.WasShown(Readout::BestId));
    ScanBest(world, true);
    EXPECT_EQ(front.Text(Readout::BestId), std::to_string(id));
}

TEST_F(SelectionTest, DecayBestFFOnlyWithSelectionOn) {
    world.BestFF = 1000000.0f;
    DecayBestFF(world);
    // The factor is the float 0.9999f widened to double, and the product is narrowed once. Other
    // precision could differ in the last bit and fail this exact comparison.
    EXPECT_EQ(world.BestFF, static_cast<float>(1000000.0 * double(0.9999f)));
    world.Params.Darvin = false;
    DecayBestFF(world);
    EXPECT_EQ(world.BestFF, static_cast<float>(1000000.0 * double(0.9999f)));
}

TEST_F(SelectionTest, MutationCycleClimbsAndFallsBack) {
    world.Params.MutationValue = 0.666f;
    front.MutationText = "0,666";
    // 0.666 x 1.5 = 0.999 is still within 1; the next product, 1.4985, exceeds it and the cycle
    // restarts at 0.002.
    CycleMutation(world);
    EXPECT_EQ(front.MutationText, "0,999");
    EXPECT_EQ(world.Params.MutationValue, 0.999f);
    CycleMutation(world);
    EXPECT_EQ(front.MutationText, "0,002");
    EXPECT_EQ(world.Params.MutationValue, 0.002f);
}

// The cycle tests and shows the product as stored: 0.003f x 1.5 is just
// above 0.0045 but stored just below it, and two thirds x 1.5 is just above 1
// but stored as 1.
TEST_F(SelectionTest, MutationCycleReadsTheStoredProduct) {
    world.Params.MutationValue = 0.003f;
    front.MutationText = "0,003";
    CycleMutation(world);
    EXPECT_EQ(front.MutationText, "0,004");
    // The rate follows the three decimals shown: it becomes 0.004, not the raw product near
    // 0.0045.
    EXPECT_EQ(world.Params.MutationValue, 0.004f);

    world.Params.MutationValue = 2.0f / 3.0f;
    front.MutationText = "0,667";
    CycleMutation(world);
    EXPECT_EQ(world.Params.MutationValue, 1.0f);
    EXPECT_EQ(front.MutationText, "1,000");
}

TEST_F(SelectionTest, MutationCycleKeepsZeroAndObeysTheOption) {
    world.Params.MutationValue = 0.0f;
    front.MutationText = "0,000";
    // Zero times 1.5 stays zero, so the cycle never leaves it.
    for (int i = 0; i < 3; ++i) CycleMutation(world);
    EXPECT_EQ(world.Params.MutationValue, 0.0f);
    EXPECT_EQ(front.MutationText, "0,000");

    world.Params.MutateLoop = false;
    world.Params.MutationValue = 0.5f;
    // With MutateLoop off neither value nor text changes, so the text still reads as it did for
    // the zero rate.
    CycleMutation(world);
    EXPECT_EQ(world.Params.MutationValue, 0.5f);
    EXPECT_EQ(front.MutationText, "0,000");
}

TEST_F(SelectionTest, ClearBestStartsFromAnEmptyGene) {
    const CreatureId id = AddBlue(10, 10.0f);
    ASSERT_TRUE(DetectBest(world, id));
    world.DefaultGene->Dna[3][3] = 9;
    world.BestFF = 123.0f;
    world.BestLost = true;
    world.MaxAgeSeen = 77;
    world.MaxFuelSeen = 88.0f;
    world.DnaPicture.Fill(0x00123456);

    ClearBest(world);

    Creature fresh{};
    InitFreshRecord(fresh);
    // Compares all the bytes, so anything left over from the old gene, such as Dna[3][3], fails
    // here.
    EXPECT_EQ(std::memcmp(world.DefaultGene.get(), &fresh, sizeof fresh), 0);
    EXPECT_EQ(world.Best, kNoCreature);
    EXPECT_EQ(world.BestFF, 0.0f);
    EXPECT_EQ(world.GenVersion, 0);
    EXPECT_EQ(front.Text(Readout::Fitness), "0");
    EXPECT_EQ(front.Text(Readout::GeneVersion), "0");
    for (uint32_t word : world.DnaPicture.Words()) ASSERT_EQ(word, world.FaceColor);
    // BestLost and the two maxima outlive the clearing.
    EXPECT_TRUE(world.BestLost);
    EXPECT_EQ(world.MaxAgeSeen, 77);
    EXPECT_EQ(world.MaxFuelSeen, 88.0f);
    EXPECT_TRUE(GeneFileExists());  // the file is not touched
}

}  // namespace
}  // namespace ambrel
