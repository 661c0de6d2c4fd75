/*
 * Drives the control model the way a user would, through clicks, typed fields and mouse presses,
 * and checks the captions, enabled controls, messages and world it leaves behind. A start click
 * returns only when the run has ended, so a test acts inside a run through the pump, run-start and
 * frame-end hooks, which must be set before that click. The world outlives a run: a second start
 * continues it, and only a reset takes its iteration back to -1. Two tests build their own world
 * because the working folder has to be prepared before the form is created.
 */
#include <filesystem>

#include "control/ControlFixture.h"
#include "core/NumberText.h"
#include "world/Store.h"

namespace ambrel::testing {
namespace {

// What the user does at one pump point of a run.
enum class Do { Start, Reset, Close };

// One scenario of the table. clicksPerPump and captionAfterPump need the same length, because one
// caption is recorded for each entry of clicks, even an empty one.
struct StateRow {
    const char* name;
    std::vector<std::vector<Do>> clicksPerPump;  // one entry per pump point, in order
    std::vector<const char*> captionAfterPump;
    int frames;  // frames the run executes
    // Selects the expected iteration: -1 after a reset, otherwise frames - 1.
    bool worldWasReset;
};
// GoogleTest finds this by argument lookup and prints the row's name on a failure instead of its
// raw bytes.
void PrintTo(const StateRow& row, std::ostream* os) {
    *os << row.name;
}

class RunStateTable : public ControlFixture, public ::testing::WithParamInterface<StateRow> {};

TEST_P(RunStateTable, ClicksAtPumpPointsTakeEffectAtTheEndOfTheFrame) {
    const StateRow& row = GetParam();
    // No inflow: the world stays empty and pumps only in the graph step of each frame.
    model->UserSetText("eGreenAdd", "0");
    model->UserSetText("eRedAdd", "0");
    model->UserSetChecked("cbScaleAuto", false);
    size_t pump = 0;
    std::vector<std::string> captions;
    bool disabledDuringRun = true;
    model->PumpHook = [&] {
        // Accumulated ahead of the early return, so pump points past the end of the table are
        // still checked for disabled controls.
        disabledDuringRun = disabledDuringRun && !C("cbWidth").Enabled && !C("bOpenBg").Enabled;
        // Once the table is used up the run gets no more clicks; a run that fails to end where it
        // should shows up in the frame count.
        if (pump >= row.clicksPerPump.size()) return;
        for (Do d : row.clicksPerPump[pump]) {
            if (d == Do::Start) model->UserClick("bStartStop");
            if (d == Do::Reset) model->UserClick("bReset");
            if (d == Do::Close) model->FormClose();
        }
        // Read after all clicks of this pump point, so a Start, Start pair records only its net
        // effect, the running caption.
        captions.push_back(C("bStartStop").Text);
        ++pump;
    };
    int frames = 0;
    model->FrameEndHook = [&] { ++frames; };

    // Runs the whole scenario: the hooks above fire inside this call, and the checks below see the
    // idle window after it.
    model->UserClick("bStartStop");

    EXPECT_EQ(pump, row.clicksPerPump.size());
    EXPECT_EQ(captions,
              std::vector<std::string>(row.captionAfterPump.begin(), row.captionAfterPump.end()));
    EXPECT_EQ(frames, row.frames);
    EXPECT_TRUE(disabledDuringRun);
    EXPECT_EQ(C("bStartStop").Text, kCaptionStart);
    EXPECT_EQ(model->State(), RunState::Idle);
    EXPECT_TRUE(C("cbWidth").Enabled);
    EXPECT_TRUE(C("bOpenBg").Enabled);
    // Iteration counts from zero, so 3 frames without a reset leave it at 2.
    EXPECT_EQ(world.Iteration, row.worldWasReset ? -1 : row.frames - 1);
}

// In these rows "Стоп" means the run goes on, "Стоп.." that a stop is pending and "Reset" that a
// reset is pending. A further Start click withdraws either request. In ResetWithdrawnByStart the
// first frame's Reset and Start cancel out, the second frame's Start asks for a stop, and the run
// ends after 2 frames with the world kept at iteration 1. A Reset after a pending stop turns it
// into a reset.
INSTANTIATE_TEST_SUITE_P(
    Transitions, RunStateTable,
    ::testing::Values(StateRow{"Stop", {{Do::Start}}, {"Стоп.."}, 1, false},
                      StateRow{"StopThenStartInOneFrame",
                               {{Do::Start, Do::Start}, {}, {Do::Start}},
                               {"Стоп", "Стоп", "Стоп.."},
                               3,
                               false},
                      StateRow{"Reset", {{Do::Reset}}, {"Reset"}, 1, true},
                      StateRow{"ResetTwice", {{Do::Reset, Do::Reset}}, {"Reset"}, 1, true},
                      StateRow{"ResetWithdrawnByStart",
                               {{Do::Reset, Do::Start}, {Do::Start}},
                               {"Стоп", "Стоп.."},
                               2,
                               false},
                      StateRow{"StopThenReset", {{Do::Start, Do::Reset}}, {"Reset"}, 1, true},
                      StateRow{"StopWithdrawnThenReset",
                               {{Do::Start, Do::Start}, {Do::Reset}},
                               {"Стоп", "Reset"},
                               2,
                               true},
                      StateRow{"CloseEndsWithoutReset", {{Do::Close}}, {"Старт"}, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With no run in progress there is no frame end to wait for, so the click itself must clear the
// world. The two assertions before it make sure there is something to clear.
TEST_F(ControlFixture, ResetWhileIdleResetsAtOnce) {
    RunFrames(3);
    ASSERT_EQ(world.Iteration, 2);
    ASSERT_GT(world.LiveCount, 0);

    model->UserClick("bReset");

    EXPECT_EQ(C("bStartStop").Text, kCaptionStart);
    EXPECT_EQ(world.Iteration, -1);
    EXPECT_EQ(world.LiveCount, 0);
    EXPECT_EQ(world.BlueCount, 0);
}

TEST_F(ControlFixture, ResetWritesTheCurrentSeedAsSignedText) {
    RunFrames(5);
    // The seed is unsigned in the generator but shown as a signed number, so the expected text
    // goes through the same conversion.
    const int32_t seed = static_cast<int32_t>(world.Rand.Seed);
    model->UserClick("bReset");
    EXPECT_EQ(C("eRandomSeed").Text, std::to_string(seed));

    // Forces the top bit on, whatever the run left behind: 0xFFFFFFFE is 2^32 - 2 and reads as -2.
    world.Rand.Seed = 0xFFFFFFFEu;
    model->UserClick("bReset");
    EXPECT_EQ(C("eRandomSeed").Text, "-2");
}

// The figures two runs are compared by. The defaulted comparison takes the float sums exactly, so
// even a difference in the order of additions can show.
struct Snapshot {
    uint32_t seed;
    int32_t live, blue;
    int64_t blueTotal;
    float greenFuel, blueFuel;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const World& w) {
    return {w.Rand.Seed,           w.LiveCount, w.BlueCount, w.BlueTotal, w.KindStats[0].FuelSum,
            w.KindStats[1].FuelSum};
}

// Two runs of four frames each must begin with the same generator state, although the world is not
// reset between them. The text -123456 becomes the seed 4294843840, which is 2^32 - 123456.
TEST_F(ControlFixture, EveryStartRestartsTheSequenceFromTheSeedField) {
    std::vector<uint32_t> seedsAtStart;
    model->UserSetText("eRandomSeed", "-123456");
    RunFrames(0);
    model->RunStartHook = nullptr;
    for (int run = 0; run < 2; ++run) {
        int done = 0;
        model->RunStartHook = [&] { seedsAtStart.push_back(world.Rand.Seed); };
        // Set anew on each pass because it captures done, which lives only for that pass.
        model->FrameEndHook = [&] {
            // A stop asked for at the end of the fourth frame still prevents a fifth, which gives
            // 8 frames in all and the final iteration 7.
            if (++done == 4) model->UserClick("bStartStop");
        };
        model->UserClick("bStartStop");
    }
    ASSERT_EQ(seedsAtStart.size(), 2u);
    EXPECT_EQ(seedsAtStart[0], static_cast<uint32_t>(-123456));
    EXPECT_EQ(seedsAtStart[1], seedsAtStart[0]);
    EXPECT_EQ(world.Iteration, 7);  // the second run went on from the first one's world
}

TEST_F(ControlFixture, AResetWorldRepeatsItsHistoryFromTheSameSeed) {
    // The mutation cycle and the auto scale carry state across a reset.
    model->UserSetChecked("cbMutateLoop", false);
    model->UserSetChecked("cbScaleAuto", false);
    model->UserSetText("eRandomSeed", "2024");
    RunFrames(40);
    const Snapshot first = Take(world);
    // Two empty worlds would compare equal and prove nothing.
    ASSERT_GT(first.live, 0);

    model->UserClick("bReset");
    EXPECT_NE(C("eRandomSeed").Text, "2024");  // the reset shows where the sequence stands
    // The reset has overwritten the field with the current state, so the seed must be typed again
    // before the second run.
    model->UserSetText("eRandomSeed", "2024");
    RunFrames(40);

    EXPECT_EQ(Take(world), first);
}

// The trailing letter makes the seed unreadable. The start must give up before the first frame,
// show exactly one message and leave the controls enabled.
TEST_F(ControlFixture, ARejectedSeedRunsNoFrameAndLeavesTheWindowIdle) {
    model->UserSetText("eRandomSeed", "12x");
    int frames = 0;
    model->FrameEndHook = [&] { ++frames; };

    model->UserClick("bStartStop");

    EXPECT_EQ(frames, 0);
    EXPECT_EQ(world.Iteration, -1);
    EXPECT_EQ(model->MessagesShown, std::vector<std::string>{"'12x' is not a valid integer value"});
    EXPECT_EQ(C("bStartStop").Text, kCaptionStart);
    EXPECT_TRUE(C("cbWidth").Enabled);
    EXPECT_TRUE(C("bOpenBg").Enabled);
}

TEST_F(ControlFixture, StartHidesTheHelp) {
    model->UserSetChecked("cbHelp", true);
    ASSERT_TRUE(C("Memo1").Visible);
    RunFrames(1);
    EXPECT_FALSE(C("cbHelp").Checked);
    EXPECT_FALSE(C("Memo1").Visible);
}

// The run breaks off inside its first frame: the iteration has reached 0, yet the frame-end hook
// never fires. The version stays at 0 because nothing was saved.
TEST(RunControl, AFailedAutomaticSaveEndsTheRunAtOnce) {
    TempFolder folder;
    // A folder where the gene file should be: every write of it fails.
    std::filesystem::create_directory(std::filesystem::path(folder.Path()) / "Ambrel2.dna");
    World world;
    world.WorkDir = folder.Path();
    TestDecoder decoder;
    world.Decoder = &decoder;
    ControlModel model(world);
    model.FormCreate();
    // Drops anything shown during creation, so the count below covers the run alone.
    model.MessagesShown.clear();
    model.MouseDown(MouseButton::Left, 20, 20);
    model.MouseUp();
    int completedFrames = 0;
    model.FrameEndHook = [&] { ++completedFrames; };

    model.UserClick("bStartStop");

    EXPECT_EQ(completedFrames, 0);
    EXPECT_EQ(world.Iteration, 0);
    EXPECT_EQ(model.MessagesShown.size(), 1u);
    EXPECT_EQ(model.Get("bStartStop").Text, kCaptionStart);
    EXPECT_TRUE(model.Get("cbWidth").Enabled);
    EXPECT_TRUE(model.Get("bOpenBg").Enabled);
    EXPECT_EQ(world.GenVersion, 0);
}

TEST_F(ControlFixture, CreationLeavesAnEmptyWorldAtTheDefaults) {
    EXPECT_EQ(world.Iteration, -1);
    EXPECT_EQ(world.LiveCount, 0);
    EXPECT_EQ(world.Params.FieldMask, 511);
    EXPECT_EQ(C("tbTimeScale").Position, 10);
    EXPECT_EQ(world.FrameSkip, 1);
    EXPECT_EQ(C("laCalc1").Text, "45,5");
    EXPECT_EQ(C("laCalc2").Text, "454,5");
    EXPECT_EQ(C("laGenVersion").Text, "0");
    EXPECT_EQ(world.GenVersion, 0);
    EXPECT_TRUE(model->MessagesShown.empty());
    EXPECT_EQ(world.WanderX, 0);  // the reset after the field-size change
}

TEST(RunControl, CreationLoadsTheGeneFileOfTheWorkingFolder) {
    TempFolder folder;
    {
        // The inner scope destroys the first world and model before the second pair is made, so
        // only the folder carries anything over.
        World world;
        world.WorkDir = folder.Path();
        ControlModel model(world);
        model.FormCreate();
        model.MouseDown(MouseButton::Left, 30, 30);
        model.MouseUp();
        int frames = 0;
        model.FrameEndHook = [&] {
            if (++frames == 2) model.UserClick("bStartStop");
        };
        model.UserClick("bStartStop");
        // A fatal check, since without a saved file the second half would have nothing to load.
        ASSERT_GE(world.GenVersion, 1);  // the automatic save wrote the file
    }
    World world;
    world.WorkDir = folder.Path();
    ControlModel model(world);
    model.FormCreate();
    EXPECT_EQ(world.GenVersion, 1);
    EXPECT_EQ(model.Get("laGenVersion").Text, "1");
    EXPECT_GT(world.BestFF, 0.0f);
}

}  // namespace
}  // namespace ambrel::testing
