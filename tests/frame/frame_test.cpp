/*
 * Runs whole frames on small worlds set up by hand and checks the fuel, ages, lists, Grid and
 * pixels they leave behind. A frame walks the greens first and then the blues, each list from its
 * head, and a newly placed creature becomes the head, so within a kind the one placed last takes
 * its turn first. At pump points inside the frame a test's handler can place creatures, clear the
 * Grid or resize the field, which shows whether the walk copes with a world that changes under it.
 */
#include "frame/Frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/FieldPicture.h"
#include "heredity/Creation.h"
#include "persistence/GeneFile.h"
#include "support/RecordingFrontEnd.h"
#include "world/SettingsRead.h"
#include "world/Store.h"

namespace ambrel {
namespace {

// Records the creature whose turn was under way at each pump point, and runs
// a test's handler there as the window would.
class PumpRecorder : public RecordingFrontEnd {
  public:
    using RecordingFrontEnd::RecordingFrontEnd;
    // Notes the creature before the handler runs, since the handler may change the world. Calling
    // an empty std::function would throw, hence the check. The pump of the graph step is recorded
    // as kNoCreature.
    void Pump(World& world) override {
        CurrentAtPump.push_back(world.Current);
        if (OnPump) OnPump(world);
    }
    std::vector<CreatureId> CurrentAtPump;
    std::function<void(World&)> OnPump;
};

// Blues with all-zero weights keep still under their brains and pay nothing
// for thinking; no losses, no inflow and no automatic scales unless a test
// asks, so each test sees only the rule it checks.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings& s = w.Params;
        s.GreenAdd = s.RedAdd = 0.0f;
        s.GreenFuelLoss = s.RedFuelLoss = 0.0f;
        s.KG = 0.0f;
        s.ScaleAuto = false;
        s.MutateLoop = false;
        // Keeps the frames from saving genes to a file; the two tests about saving turn it on
        // again.
        s.Darvin = false;
        ResizeFieldPicture(w);
        // The background must be as large as the field: FieldMask is the highest coordinate, so
        // the side is one more.
        w.Bg.Reset(w.Params.FieldMask + 1, w.Params.FieldMask + 1, 0);
    }

    // Fills in a record directly, so position and fuel are exactly what the test asks for. Kind
    // and cell are set before InsertCreature, which files the creature by them. Blues are counted
    // here by hand, while the tests find LiveCount right without any help from this method.
    CreatureId Place(int kind, int x, int y, float fuel, float carnivory = 0.0f) {
        const CreatureId id = AllocateCreature(w);
        Creature& c = w[id];
        c.Dead = 0;
        c.Kind = static_cast<uint8_t>(kind);
        c.Fuel = fuel;
        c.Carnivory = carnivory;
        c.X = static_cast<float>(x);
        c.Y = static_cast<float>(y);
        c.CellX = x;
        c.CellY = y;
        if (kind == kKindBlue) ++w.BlueCount;
        InsertCreature(w, id);
        return id;
    }

    // The kind list from head to tail.
    std::vector<CreatureId> List(int kind) {
        std::vector<CreatureId> ids;
        ForEachCreature(w, kind, [&](CreatureId id) { ids.push_back(id); });
        return ids;
    }

    // Looks in the list of the given kind and not at the record, which stays readable after death
    // and may be reused. A record reused for the other kind therefore counts as gone from this
    // one.
    bool Alive(int kind, CreatureId id) {
        for (CreatureId other : List(kind))
            if (other == id) return true;
        return false;
    }

    // A background whose every pixel differs, with no food in it.
    void GradientBackground() {
        for (int y = 0; y <= w.Params.FieldMask; ++y)
            for (int x = 0; x <= w.Params.FieldMask; ++x) w.Bg.At(x, y) = GradientAt(x, y);
    }
    // Puts y into red and x into blue, each cut to eight bits, and leaves green at zero: (100,
    // 200) gives 0x00C80064. Neighbouring cells differ even where the values wrap at 256.
    static uint32_t GradientAt(int x, int y) {
        return static_cast<uint32_t>((y & 0xFF) << 16 | (x & 0xFF));
    }

    // Declared before the host, which is constructed with a reference to it.
    World w;
    PumpRecorder host{w};
};

// --- The turn --------------------------------------------------------------

TEST_F(FrameTest, BlueWithoutFuelAfterItsLossSkipsEatingButIsStillDetected) {
    // The process number keeps test programs that run at the same time out of each other's
    // folders.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("frame_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    w.WorkDir = dir.string();
    w.Params.Darvin = true;
    w.Params.RedFuelLoss = 5.0f;
    w.BestFF = -1.0f;  // a fitness of 0 beats it
    const CreatureId green = Place(kKindGreen, 20, 20, 100.0f);
    // Its 5 units of fuel are just what RedFuelLoss takes, so it reaches the meal with 0. It
    // shares the green's cell, so only the lack of fuel can keep it from eating.
    const CreatureId blue = Place(kKindBlue, 20, 20, 5.0f);

    ASSERT_TRUE(RunFrame(w));

    EXPECT_FLOAT_EQ(w[green].Fuel, 100.0f) << "a blue left with 0 fuel must not eat";
    EXPECT_TRUE(std::filesystem::exists(dir / kGeneFileName)) << "DetectBest saved it";
    EXPECT_EQ(w.GenVersion, 1);
    EXPECT_FALSE(Alive(kKindBlue, blue)) << "and then it died";
    // Best must not go on pointing at a record that has been given up.
    EXPECT_EQ(w.Best, kNoCreature);
    std::filesystem::remove_all(dir);
}

TEST_F(FrameTest, FailedAutomaticSaveEndsTheFrameAtOnce) {
    w.WorkDir = "/nonexistent-frame-test-dir";
    w.Params.Darvin = true;
    // Placed first and so last in the walk. The saver comes before it, fails to write into a
    // folder that does not exist, and the frame stops between the two.
    const CreatureId older = Place(kKindBlue, 40, 40, 100.0f);
    const CreatureId saver = Place(kKindBlue, 20, 20, 100.0f);

    EXPECT_FALSE(RunFrame(w));

    EXPECT_EQ(w[saver].Age, 1);
    EXPECT_EQ(w[older].Age, 0) << "no turn after the failed save";
    // The markers of the walk are reset on the early way out as well, so nothing later mistakes a
    // stopped frame for a running one.
    EXPECT_EQ(w.Current, kNoCreature);
    EXPECT_EQ(w.WalkNext, kNoCreature);
    EXPECT_FALSE(host.Messages.empty());
}

struct MealCase {
    float carnivory;
    float blueFuel;
    float redFuelInit;
    float blueAfter;
    float greenAfter;
};

// A meal moves the share 1 - carnivory of the green's fuel. At 0.5 that is 50 of 100, taken only
// while the blue has less than half of RedFuelInit. At 0.005 it is 99.5, and the blue eats with
// 1000 fuel because hunger does not count for herbivores.
TEST_F(FrameTest, EatingFollowsCarnivoryAndHunger) {
    const MealCase cases[] = {
        {0.0f, 100.0f, 500.0f, 200.0f, 0.0f},      // a herbivore eats all
        {1.0f, 100.0f, 500.0f, 100.0f, 100.0f},    // a pure predator never eats greens
        {0.5f, 200.0f, 500.0f, 250.0f, 50.0f},     // hungry: below half of RedFuelInit
        {0.5f, 250.0f, 500.0f, 250.0f, 100.0f},    // exactly half: not hungry
        {0.5f, 300.0f, 500.0f, 300.0f, 100.0f},    // sated
        {0.005f, 1000.0f, 500.0f, 1099.5f, 0.5f},  // below 0.01 counts as herbivore
        {0.5f, 100.0f, 0.0f, 100.0f, 100.0f},      // no hunger measure: only herbivores eat
        {0.0f, 100.0f, 0.0f, 200.0f, 0.0f},
    };
    for (const MealCase& m : cases) {
        SCOPED_TRACE(testing::Message() << "carnivory " << m.carnivory << " fuel " << m.blueFuel
                                        << " RedFuelInit " << m.redFuelInit);
        ClearWorld(w);
        w.Params.RedFuelInit = m.redFuelInit;
        const CreatureId green = Place(kKindGreen, 30, 30, 100.0f);
        const CreatureId blue = Place(kKindBlue, 30, 30, m.blueFuel, m.carnivory);
        ASSERT_TRUE(RunFrame(w));
        EXPECT_FLOAT_EQ(w[blue].Fuel, m.blueAfter);
        EXPECT_FLOAT_EQ(w[green].Fuel, m.greenAfter);
    }
}

// The first blue takes half of 100 and leaves 50; the second takes half of that, 25, and leaves
// 25. The share is thus worked out from what is left at each meal, not from the fuel at the start
// of the frame.
TEST_F(FrameTest, GreenEatenByTwoBluesLosesItsShareTwiceInListOrder) {
    const CreatureId green = Place(kKindGreen, 50, 50, 100.0f);
    const CreatureId second = Place(kKindBlue, 50, 50, 100.0f, 0.5f);
    const CreatureId first = Place(kKindBlue, 50, 50, 100.0f, 0.5f);  // head: eats first

    ASSERT_TRUE(RunFrame(w));

    EXPECT_FLOAT_EQ(w[first].Fuel, 150.0f);
    EXPECT_FLOAT_EQ(w[second].Fuel, 125.0f);
    EXPECT_FLOAT_EQ(w[green].Fuel, 25.0f);
    EXPECT_TRUE(Alive(kKindGreen, green));
}

// The greens' pass is over when the blue eats, so the emptied green is still listed at the end of
// the frame. Its lack of fuel is noticed in its turn of the next frame.
TEST_F(FrameTest, GreenDrainedToZeroStaysUntilItsOwnNextTurn) {
    const CreatureId green = Place(kKindGreen, 50, 50, 100.0f);
    Place(kKindBlue, 50, 50, 100.0f);

    ASSERT_TRUE(RunFrame(w));
    EXPECT_FLOAT_EQ(w[green].Fuel, 0.0f);
    EXPECT_TRUE(Alive(kKindGreen, green));
    ASSERT_TRUE(RunFrame(w));
    EXPECT_FALSE(Alive(kKindGreen, green));
}

TEST_F(FrameTest, MaxAgeLetsABlueActAtTheLimitAndRetiresItAfterwards) {
    w.Params.MaxAge = 10000;
    const CreatureId oldGreen = Place(kKindGreen, 80, 80, 100.0f);
    w[oldGreen].Age = 2000000;
    const CreatureId atLimit = Place(kKindBlue, 10, 10, 100.0f);
    // One below the limit: this turn brings it to 10000, which is still allowed. The other blue
    // starts at 10000 and is removed in the same frame.
    w[atLimit].Age = 9999;
    // Lies under the blue that is about to retire, to show that age is judged after the meal.
    const CreatureId greenUnderLast = Place(kKindGreen, 60, 60, 100.0f);
    const CreatureId pastLimit = Place(kKindBlue, 60, 60, 100.0f);
    w[pastLimit].Age = 10000;

    ASSERT_TRUE(RunFrame(w));

    EXPECT_TRUE(Alive(kKindBlue, atLimit));
    EXPECT_EQ(w[atLimit].Age, 10000);
    EXPECT_FALSE(Alive(kKindBlue, pastLimit));
    EXPECT_FLOAT_EQ(w[greenUnderLast].Fuel, 0.0f) << "it still ate in its last turn";
    EXPECT_TRUE(Alive(kKindGreen, oldGreen)) << "greens never die of age";
    // Four were placed and one blue has died.
    EXPECT_EQ(w.LiveCount, 3);
    EXPECT_EQ(w.BlueCount, 1);
}

// With OnlyBest set, the mark depends on being the best alone and Eaten makes no difference;
// without it, Eaten decides. A marked blue is drawn yellow, an unmarked one in its own colour.
TEST_F(FrameTest, MealMarksFollowEatenAndOnlyBest) {
    struct MarkCase {
        bool eaten, onlyBest, isBest, marked;
    };
    const MarkCase cases[] = {
        {true, false, false, true},  {false, false, false, false}, {false, true, true, true},
        {false, true, false, false}, {true, true, false, false},   {true, true, true, true},
    };
    for (const MarkCase& m : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Eaten " << m.eaten << " OnlyBest " << m.onlyBest << " best " << m.isBest);
        ClearWorld(w);
        // A best blue from the case before must not count in this one, as records are used again.
        w.Best = kNoCreature;
        w.Params.Eaten = m.eaten;
        w.Params.OnlyBest = m.onlyBest;
        // On the blue's cell, so there is a meal in every case and only the settings decide about
        // the mark.
        Place(kKindGreen, 100, 100, 50.0f);
        const CreatureId blue = Place(kKindBlue, 100, 100, 100.0f);
        w[blue].Color = 0x00123456;
        if (m.isBest) w.Best = blue;
        ASSERT_TRUE(RunFrame(w));
        EXPECT_EQ(w.Field.At(100, 100), m.marked ? 0x00FFFF00u : 0x00123456u);
    }
}

TEST_F(FrameTest, SurvivorsAddUpTheirKindsFuelSums) {
    Place(kKindBlue, 10, 10, 100.0f, 0.25f);
    Place(kKindBlue, 20, 10, 0.05f, 1.0f);  // dies: not counted
    Place(kKindBlue, 30, 10, 40.0f, 0.5f);
    Place(kKindGreen, 200, 200, 70.0f);

    ASSERT_TRUE(RunFrame(w));

    EXPECT_FLOAT_EQ(w.KindStats[kKindBlue].FuelSum, 140.0f);
    EXPECT_FLOAT_EQ(w.KindStats[kKindBlue].CarnivoreFuelSum, 45.0f);
    EXPECT_FLOAT_EQ(w.KindStats[kKindGreen].FuelSum, 70.0f);
    EXPECT_FLOAT_EQ(w.KindStats[kKindGreen].CarnivoreFuelSum, 0.0f);
}

// --- Pump points and displayed frames --------------------------------------

TEST_F(FrameTest, PumpsAfterEveryEleventhTurnAcrossBothPasses) {
    // With 13 greens and 12 blues the pumps fall on turns 11 and 22, which are the entries 10 and
    // 21. The second lies among the blues: the count runs on from one pass to the next, as a fresh
    // start would give entry 23.
    for (int i = 0; i < 13; ++i) Place(kKindGreen, 10 + 3 * i, 10, 100.0f);
    for (int i = 0; i < 12; ++i) Place(kKindBlue, 10 + 3 * i, 100, 100.0f);
    std::vector<CreatureId> order = List(kKindGreen);
    for (CreatureId id : List(kKindBlue)) order.push_back(id);
    w.FrameSkip = 2;

    ASSERT_TRUE(RunFrame(w));  // frame 0, displayed: the graph step pumps too
    EXPECT_EQ(host.CurrentAtPump, (std::vector<CreatureId>{order[10], order[21], kNoCreature}));

    host.CurrentAtPump.clear();
    // The first frame ended three turns after its last pump. Had the count been kept, this frame
    // would pump at entry 7.
    ASSERT_TRUE(RunFrame(w));  // frame 1, not displayed; the counter starts again
    EXPECT_EQ(host.CurrentAtPump, (std::vector<CreatureId>{order[10], order[21]}));
}

TEST_F(FrameTest, FrameSkipDisplaysEveryThirdFrameAndPaintsOnlyItsCorpses) {
    w.FrameSkip = 3;
    w.Params.Bg = true;
    GradientBackground();
    for (int frame = 0; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        // A new column for each frame, so the pixel checked was not touched by an earlier corpse.
        const int x = 10 + 2 * frame;
        Place(kKindGreen, x, 10, 0.05f);  // drawn, then dies in its turn
        const int statX = w.StatX;
        ASSERT_TRUE(RunFrame(w));
        const bool displayed = frame % 3 == 0;
        EXPECT_EQ(w.Iteration, frame);
        EXPECT_EQ(w.DisplayedFrame, displayed);
        EXPECT_EQ(w.StatX, displayed ? statX + 1 : statX);
        // In a frame that is not displayed the pixel drawn for the living green stays, because its
        // corpse is not painted over.
        EXPECT_EQ(w.Field.At(x, 10), displayed ? GradientAt(x, 10) : 0x0000FF00u);
    }
}

// --- Corpses ----------------------------------------------------------------

TEST_F(FrameTest, CorpsesTakeTheirCellsBackgroundColour) {
    struct CorpseCase {
        bool two;
        int x, y;
        bool square;
    };
    // The highest coordinate. A 2 x 2 corpse needs room to the right and below, so at the last
    // column or row it shrinks to one pixel; last - 1 is the outermost column where the square
    // still fits.
    const int last = w.Params.FieldMask;
    const CorpseCase cases[] = {
        {true, 100, 200, true},    {true, last, 200, false}, {true, 100, last, false},
        {true, last - 1, 0, true}, {false, 100, 200, false},
    };
    w.Params.Bg = true;
    GradientBackground();
    for (const CorpseCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "Two " << k.two << " at " << k.x << "," << k.y);
        ClearWorld(w);
        w.Params.Two = k.two;
        const CreatureId blue = Place(kKindBlue, k.x, k.y, 0.05f);
        // Differs from every colour of the gradient, so a pixel left over from the living blue
        // cannot pass for background.
        w[blue].Color = 0x00ABCDEF;
        ASSERT_TRUE(RunFrame(w));
        const uint32_t own = GradientAt(k.x, k.y);
        EXPECT_EQ(w.Field.At(k.x, k.y), own);
        // A pixel that a 2 x 2 corpse would cover but a single one leaves alone.
        const int nx = k.x < last ? k.x + 1 : k.x;
        const int ny = k.x < last ? k.y : k.y + 1;
        EXPECT_EQ(w.Field.At(nx, ny), k.square ? own : GradientAt(nx, ny));
        // For a square, x and y are both below the last coordinate, so the far corner exists.
        if (k.square) {
            EXPECT_EQ(w.Field.At(k.x + 1, k.y + 1), own);
        }
    }
}

TEST_F(FrameTest, CorpsesAreBlackWithoutBackgroundAndUnpaintedInTraceOrPath) {
    w.Params.Bg = false;
    Place(kKindGreen, 5, 5, 0.05f);
    ASSERT_TRUE(RunFrame(w));
    EXPECT_EQ(w.Field.At(5, 5), 0u);

    for (bool path : {false, true}) {
        ClearWorld(w);
        w.Params.Trace = !path;
        w.Params.Path = path;
        // A grey that neither drawing nor corpse painting would produce. With Path the green
        // leaves no pixel at all and the grey survives; with Trace it is drawn and its corpse is
        // not painted over.
        w.Field.Fill(0x00777777);
        Place(kKindGreen, 5, 5, 0.05f);
        ASSERT_TRUE(RunFrame(w));
        EXPECT_EQ(w.Field.At(5, 5), path ? 0x00777777u : 0x0000FF00u);
    }
}

// --- The walk ---------------------------------------------------------------

TEST_F(FrameTest, DyingCreaturesLeaveTheWalkIntact) {
    // The two dying blues come first in the walk, one right after the other. The walk must get
    // past both removals to reach this one.
    const CreatureId tail = Place(kKindBlue, 10, 10, 100.0f);
    const CreatureId middle = Place(kKindBlue, 20, 10, 0.05f);
    const CreatureId head = Place(kKindBlue, 30, 10, 0.05f);
    // Its death in the first turn leaves Best empty, and the only survivor has to take its place.
    w.Best = head;

    ASSERT_TRUE(RunFrame(w));

    EXPECT_EQ(List(kKindBlue), std::vector<CreatureId>{tail});
    EXPECT_EQ(w[tail].Age, 1);
    EXPECT_EQ(w.Best, tail);
    EXPECT_EQ(w.LiveCount, 1);
    EXPECT_EQ(w.BlueCount, 1);
    EXPECT_EQ(w.Grid(kKindBlue, 20, 10), kNoCreature) << "middle " << middle << " left the Grid";
}

// Marks everywhere except the first green's cell keep every green in place
// and put every child on that cell, so the first green meets exactly its
// eight neighbours, whatever the generator draws.
TEST_F(FrameTest, FirstGreenThatBearsChildrenFinishesItsTurnAndTheyWait) {
    // Counts the seeds that gave children. Without it the test would also pass if no child were
    // ever born and the checks on newborns had nothing to look at.
    int seedsWithBirths = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        ClearWorld(w);
        w.Rand.Seed = seed;
        w.Params.Bg = true;
        w.Params.GreenMove = true;
        w.Params.GreenOnMarks = true;
        w.Params.GreenChild = 1.0f;
        // Red pixels are the marks, and the cell cleared to black is the only one without.
        w.Bg.Fill(0x00FF0000);
        w.Bg.At(100, 100) = 0;
        std::vector<CreatureId> ring;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx != 0 || dy != 0)
                    ring.push_back(Place(kKindGreen, 100 + dx, 100 + dy, 260.0f));
        // Placed after its eight neighbours, so it is the head and moves before any of them.
        const CreatureId first = Place(kKindGreen, 100, 100, 10000.0f);

        ASSERT_TRUE(RunFrame(w));

        EXPECT_EQ(w[first].Age, 1);
        // Each pairing costs both sides 125: the first green pays eight times and ends at 9000,
        // each neighbour pays once and goes from 260 to 135.
        EXPECT_FLOAT_EQ(w[first].Fuel, 10000.0f - 8 * 125.0f) << "it paired with all eight";
        for (CreatureId id : ring) {
            EXPECT_EQ(w[id].Age, 1);
            EXPECT_FLOAT_EQ(w[id].Fuel, 135.0f);
        }
        const std::vector<CreatureId> greens = List(kKindGreen);
        ASSERT_EQ(greens.size(), static_cast<size_t>(w.LiveCount));
        // Children are put in at the head, so the last nine entries are the original greens and
        // all before them are newborn. Adding 9 to i avoids subtracting from an unsigned size.
        for (size_t i = 0; i + 9 < greens.size(); ++i) EXPECT_EQ(w[greens[i]].Age, 0) << "newborn";
        if (greens.size() > 9) ++seedsWithBirths;
    }
    EXPECT_GT(seedsWithBirths, 0);
}

// The pumps come in turn 11, among the twelve greens, and in turn 22, among the blues. A creature
// put in at the head of the list being walked is already behind the walk and waits for the next
// frame. A blue placed during the green pass is in its list before that pass begins, so it does
// get a turn.
TEST_F(FrameTest, CreaturesPlacedAtAPumpPointWaitForTheirOwnPass) {
    for (int i = 0; i < 12; ++i) Place(kKindGreen, 10 + 3 * i, 10, 100.0f);
    for (int i = 0; i < 11; ++i) Place(kKindBlue, 10 + 3 * i, 100, 100.0f);
    std::vector<CreatureId> placed;
    host.OnPump = [&](World& world) {
        if (world.Current == kNoCreature) return;  // the graph step
        // The number already placed moves each newcomer three rows on, to 300, 303, 306 and 309,
        // so none of them share a cell.
        placed.push_back(CreateCreature(world, 300, 300 + static_cast<int>(placed.size()) * 3,
                                        kKindGreen, true));
        placed.push_back(
            CreateCreature(world, 400, 300 + static_cast<int>(placed.size()) * 3, kKindBlue, true));
    };

    ASSERT_TRUE(RunFrame(w));

    ASSERT_EQ(placed.size(), 4u);  // pumps in the green pass, then in the blue pass
    EXPECT_EQ(w[placed[0]].Age, 0) << "green placed during the green pass";
    EXPECT_EQ(w[placed[1]].Age, 1) << "blue placed during the green pass";
    EXPECT_EQ(w[placed[2]].Age, 0) << "green placed during the blue pass";
    EXPECT_EQ(w[placed[3]].Age, 0) << "blue placed during the blue pass";
    for (int kind : {kKindGreen, kKindBlue})
        for (CreatureId id : List(kind))
            if (std::find(placed.begin(), placed.end(), id) == placed.end()) {
                EXPECT_EQ(w[id].Age, 1);
            }
}

TEST_F(FrameTest, EmptiedGridIsRefilledByTheTurnsThatFollow) {
    for (int i = 0; i < 25; ++i) Place(kKindGreen, 10 + 3 * i, 10, 100.0f);
    const std::vector<CreatureId> order = List(kKindGreen);
    host.OnPump = [](World& world) {
        if (world.Current != kNoCreature) ClearWholeGrid(world);
    };
    w.FrameSkip = 2;
    w.Iteration = 0;  // the next frame is not displayed

    ASSERT_TRUE(RunFrame(w));

    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        const Creature& c = w[order[i]];
        EXPECT_EQ(c.Age, 1);
        // The second clear happens in the turn of entry 21, before that creature enters itself in
        // the Grid, so it is counted among the refilled ones. Entries 11 to 20 had returned after
        // the first clear and were lost again in the second.
        const bool turnAfterLastClear = i >= 21;
        EXPECT_EQ(w.Grid(kKindGreen, c.CellX, c.CellY),
                  turnAfterLastClear ? order[i] : kNoCreature);
    }
}

TEST_F(FrameTest, FieldSizeChangedAtAPumpPointAppliesToTheRestOfTheFrame) {
    // The oldest green, last in the walk, dies on the smaller field.
    for (int i = 0; i < 15; ++i) Place(kKindGreen, 500 - 20 * i, 500, i == 0 ? 0.05f : 100.0f);
    ParameterTexts texts;
    // Every parameter gets a text first, with a comma as the decimal sign, and those that need
    // another value are overwritten below.
    for (const NumericParameter* row : ParametersInReadOrder()) texts[*row] = "0,0";
    texts[&Settings::GreenFuelInit] = texts[&Settings::RedFuelInit] = "500,0";
    texts[&Settings::GreenChild] = "0,2";
    texts[&Settings::RedChild] = "0,9";
    texts[&Settings::StepPrice] = "5,0";
    texts[&Settings::BrainPrice] = "1,0";
    texts[&Settings::MaxAge] = "10000";
    texts[&Settings::MutationValue] = "0,02";
    texts[&Settings::MemSteps] = "1";
    // The text gives the side of the field; what is stored is the mask, 255.
    texts[&Settings::FieldMask] = "256";
    host.OnPump = [&](World& world) {
        // Makes the change once only, and not in the graph step, when the walk is already over.
        if (world.Current == kNoCreature || world.Params.FieldMask == 255) return;
        ASSERT_FALSE(ReadParameters(world, texts).Message);
        // Reading the parameters changes the mask but the picture must follow, or the remaining
        // turns would work with a field of one size and a picture of another.
        ResizeFieldPicture(world);
    };

    ASSERT_TRUE(RunFrame(w));

    EXPECT_EQ(w.Params.FieldMask, 255);
    EXPECT_EQ(w.Field.Width(), 256);
    // Of the 15 greens, the pump comes in turn 11 and the one with 0.05 fuel dies in turn 15, so
    // its removal already happens on the smaller field.
    EXPECT_EQ(w.LiveCount, 14);
    for (CreatureId id : List(kKindGreen)) {
        EXPECT_LE(w[id].CellX, 255);
        EXPECT_LE(w[id].CellY, 255);
        EXPECT_EQ(w[id].Age, 1);
    }
}

// At the cap a placement reuses the newest blue that is not taking its turn:
// the successor in the walk. The walk must skip it, not follow it into the
// green list.
TEST_F(FrameTest, RecordReusedAtTheCapFromUnderTheWalkIsSkipped) {
    // Ten greens put the eleventh turn, and with it the pump, on the first blue. Its successor is
    // then the record about to be reused.
    for (int i = 0; i < 10; ++i) Place(kKindGreen, 10 + 3 * i, 10, 100.0f);
    for (int i = 0; i < 4; ++i) Place(kKindBlue, 10 + 3 * i, 100, 100.0f);
    const std::vector<CreatureId> blues = List(kKindBlue);
    // Setting the count alone is enough to make CreateCreature reuse a record, with no need to
    // fill the world.
    w.LiveCount = kLiveCap + 1;  // as if the world were full
    CreatureId reused = kNoCreature;
    host.OnPump = [&](World& world) {
        if (world.Current != blues[0]) return;
        reused = CreateCreature(world, 300, 300, kKindGreen, true);
    };

    ASSERT_TRUE(RunFrame(w));

    ASSERT_EQ(reused, blues[1]);
    EXPECT_EQ(w[reused].Kind, kKindGreen);
    // It became a green after the green pass had ended, so it has had no turn in this frame,
    // neither as a blue nor as a green.
    EXPECT_EQ(w[reused].Age, 0);
    for (CreatureId id : List(kKindGreen))
        if (id != reused) {
            EXPECT_EQ(w[id].Age, 1);
        }
    // The blues behind the reused record had their turns too, so the walk went on in its own list.
    for (CreatureId id : {blues[0], blues[2], blues[3]}) EXPECT_EQ(w[id].Age, 1);
}

}  // namespace
}  // namespace ambrel
