/*
 * Runs ambrel2-sim in temporary folders and judges it by its exit status, its stderr text and the
 * files it leaves. Most tests pass a list of arguments through RunSimNoData, then parse the JSON
 * dump or compare output bytes. Actions and outputs take effect in argument order, so the outputs
 * stand after the actions they are to show. One test performs the same actions on a ControlModel
 * in the test process and expects an identical world. The parameterized suites cover presets,
 * clock steps and faulty arguments.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "tools/SimRun.h"
#include "world/Store.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

// Runs ambrel2-sim in the folder with the arguments and no installed data.
SimResult RunSimNoData(const fs::path& folder, const std::vector<std::string>& args) {
    // Pictures installed on the machine would otherwise change both the background and the
    // messages.
    return RunSim(folder, args, kNoInstalledData);
}

// What an empty working folder (and no installed pictures) adds to stderr.
const std::string kNoStartPicture =
    "ambrel2-sim: picture 'bg.bmp' not found in the working folder or the installed data "
    "folders; the background is black\n";

// Holds each file named in OutputArgs, plus Ambrel2.dna, which no argument asks for: the run
// itself writes it. A new output has to be added to both lists to be compared.
const std::vector<std::string> kOutputFiles = {"dump.json", "records.bin", "gene.bin",  "field.raw",
                                               "field.png", "bg.bmp",      "graph.raw", "brain.png",
                                               "stats.csv", "Ambrel2.dna"};

// File names are relative, so each run writes into the folder it is started in.
std::vector<std::string> OutputArgs() {
    return {"--dump",  "dump.json", "--records", "records.bin", "--default-gene", "gene.bin",
            "--field", "field.raw", "--field",   "field.png",   "--background",   "bg.bmp",
            "--graph", "graph.raw", "--brain",   "brain.png",   "--stats",        "stats.csv"};
}

// The parameter is the preset name as given to --preset.
class Determinism : public ::testing::TestWithParam<const char*> {};

TEST_P(Determinism, TheSameArgumentsWriteTheSameBytes) {
    AMBREL_NEEDS_QT();
    // Mixes the inputs that could upset repeatability: a clock step that is not whole, a negative
    // seed, a drag over three points and a placement between two runs.
    std::vector<std::string> args = {"--clock-ms-per-frame",
                                     "37.5",
                                     "--preset",
                                     GetParam(),
                                     "--seed",
                                     "-77",
                                     "--place",
                                     "left",
                                     "200",
                                     "200",
                                     "--drag",
                                     "right",
                                     "30",
                                     "30",
                                     "31",
                                     "31",
                                     "32",
                                     "33",
                                     "--run",
                                     "250",
                                     "--place",
                                     "left",
                                     "60",
                                     "60",
                                     "--run",
                                     "150"};
    const std::vector<std::string> outputs = OutputArgs();
    args.insert(args.end(), outputs.begin(), outputs.end());

    // Two folders are needed because a run may leave Ambrel2.dna behind, and a second run in the
    // same folder would start from that gene.
    TempFolder first, second;
    ASSERT_EQ(RunSimNoData(first.Path(), args).status, 0);
    ASSERT_EQ(RunSimNoData(second.Path(), args).status, 0);
    for (const std::string& file : kOutputFiles) {
        SCOPED_TRACE(file);
        const std::string a = ReadFile(fs::path(first.Path()) / file);
        // For this one file an empty result is accepted, but both runs must still agree on it.
        if (file != "Ambrel2.dna") {  // the test preset runs without selection
            ASSERT_FALSE(a.empty());
        }
        // Comparing inside EXPECT_TRUE keeps the binary contents out of a failure message, where
        // EXPECT_EQ would print them.
        EXPECT_TRUE(a == ReadFile(fs::path(second.Path()) / file));
    }
    const auto dump = nlohmann::json::parse(ReadFile(fs::path(first.Path()) / "dump.json"));
    // The second --run continues the first: 250 + 150 frames counted from 0 end at 399.
    EXPECT_EQ(dump["Iteration"], 399);
    EXPECT_EQ(dump["RunState"], "Старт");
}

INSTANTIATE_TEST_SUITE_P(EveryPreset, Determinism,
                         ::testing::Values("default", "waves", "feer", "грядки", "boot", "test",
                                           "128", "32mark"),
                         [](const auto& info) {
                             // Test names may hold only ASCII letters, digits and underscores, so
                             // the Cyrillic preset gets a plain name. The others take a 'p' in
                             // front: '128' becomes 'p128'.
                             const std::string name = info.param;
                             return name == "грядки" ? std::string("bars") : "p" + name;
                         });

// Checks that the command line adds nothing of its own to the simulation: the final state must
// equal that of a model driven directly, down to the bytes of the creature records.
TEST(Sim, MatchesTheControlModelRunInProcess) {
    TempFolder folder;
    ASSERT_EQ(
        RunSimNoData(folder.Path(), {"--clock-ms-per-frame", "150", "--preset", "waves", "--run",
                                     "60", "--records", "records.bin", "--dump", "dump.json"})
            .status,
        0);

    // The same user actions, with the virtual clock's ticks fed by hand.
    TempFolder empty;
    World world;
    world.WorkDir = empty.Path();
    ControlModel model(world);
    int64_t virtualNow = 0;
    // Gives one tick for each multiple of 100 ms passed. The first frame goes from 0 to 150 and
    // ticks once; the second goes from 150 to 300, where the quotient rises from 1 to 3, and ticks
    // twice.
    model.FrameStartHook = [&] {
        const int64_t before = virtualNow / 100;
        virtualNow += 150;
        for (int64_t t = before; t < virtualNow / 100; ++t) model.TimerTick();
    };
    model.FormCreate();
    model.UserClick("bPresetWaves");
    int frames = 0;
    // The same button starts and stops the run. This hook must be in place before the click below,
    // which returns only when the run is over; the 60th frame end is what stops it, matching --run
    // 60.
    model.FrameEndHook = [&] {
        if (++frames == 60) model.UserClick("bStartStop");
    };
    model.UserClick("bStartStop");

    const auto dump = nlohmann::json::parse(ReadFile(fs::path(folder.Path()) / "dump.json"));
    // The dump holds the seed as a signed 32-bit number, so the world's value is cast to match.
    EXPECT_EQ(dump["Seed"].get<int32_t>(), static_cast<int32_t>(world.Rand.Seed));
    EXPECT_EQ(dump["TimerTicks"], world.TimerTicks);
    EXPECT_EQ(dump["FrameSkip"], world.FrameSkip);
    // Reading the JSON number back as float gives the same precision as the world's field, so
    // exact equality can be asked for.
    EXPECT_EQ(dump["BestFF"].get<float>(), world.BestFF);
    EXPECT_EQ(dump["KindStats"][1]["FuelSum"].get<float>(), world.KindStats[1].FuelSum);
    EXPECT_EQ(dump["Controls"]["eMutationValue"], model.Get("eMutationValue").Text);
    EXPECT_EQ(dump["Controls"]["tbTimeScale"], model.Get("tbTimeScale").Position);
    // Has to stop the test on a mismatch, since the loop below indexes the array once for each
    // blue creature.
    ASSERT_EQ(dump["Blues"].size(), size_t(world.BlueCount));
    size_t i = 0;
    std::string records;
    // records.bin is expected to hold all of kind 0 and then all of kind 1, each in
    // ForEachCreature order.
    for (int kind = 0; kind < 2; ++kind)
        ForEachCreature(world, kind, [&](CreatureId id) {
            // Works on a copy, so clearing Next leaves the world's own list intact for the later
            // walk. The file is expected to hold 0 there too.
            Creature c = world[id];
            c.Next = 0;
            records.append(reinterpret_cast<const char*>(&c), sizeof c);
        });
    // The dump lists the blues in the same order as this walk, so i moves along with it.
    ForEachCreature(world, kKindBlue, [&](CreatureId id) {
        const auto& b = dump["Blues"][i++];
        EXPECT_EQ(b["Fuel"].get<float>(), world[id].Fuel);
        EXPECT_EQ(b["X"].get<float>(), world[id].X);
        EXPECT_EQ(b["Color"].get<uint32_t>(), world[id].Color);
    });
    EXPECT_TRUE(records == ReadFile(fs::path(folder.Path()) / "records.bin"));
}

// ms stays text because it goes to the command line as written; timerTicks is the count expected
// in the dump.
struct ClockRow {
    const char* ms;
    int frames;
    int timerTicks;
};
// GoogleTest finds this overload by the argument's type and uses it to show the parameter.
void PrintTo(const ClockRow& row, std::ostream* os) {
    *os << row.ms << " ms x " << row.frames;
}

class VirtualClock : public ::testing::TestWithParam<ClockRow> {};

// Only frame 0 is displayed (FrameSkip 8000), so the ticks after its graph step add up.
TEST_P(VirtualClock, TicksAtEveryWholeMultipleOf100ms) {
    // The automatic time scale is switched off so that it cannot alter the fixed setting of 200,
    // which gives the frame skip checked below.
    const ClockRow& r = GetParam();
    TempFolder folder;
    ASSERT_EQ(RunSimNoData(folder.Path(), {"--clock-ms-per-frame", r.ms, "--set", "cbScaleAuto=off",
                                           "--set", "tbTimeScale=200", "--run",
                                           std::to_string(r.frames), "--dump", "d.json"})
                  .status,
              0);
    const auto dump = nlohmann::json::parse(ReadFile(fs::path(folder.Path()) / "d.json"));
    EXPECT_EQ(dump["FrameSkip"], 8000);
    EXPECT_EQ(dump["TimerTicks"], r.timerTicks);
}

// The expected count is the multiples of 100 ms reached, less those of frame 0, which its graph
// step clears. 20 steps of 150 ms reach 3000, giving 30 - 1 = 29; 3 of 100 give 3 - 1 = 2. 20
// steps of 12.5 reach 250, and frame 0 has no tick to lose, so 2 remain.
INSTANTIATE_TEST_SUITE_P(Steps, VirtualClock,
                         ::testing::Values(ClockRow{"150", 20, 29}, ClockRow{"12.5", 20, 2},
                                           ClockRow{"100", 3, 2}, ClockRow{"0", 50, 0},
                                           // 30 steps pass 1000 ms only when kept exact
                                           ClockRow{"33.3333334", 30, 10}));

TEST(Sim, DumpHoldsTheContractKeys) {
    TempFolder folder;
    // The empty eGreenAdd is deliberate: it is accepted as an argument and brings a message during
    // the run, yet without --strict the status stays 0.
    const SimResult r =
        RunSimNoData(folder.Path(), {"--set", "cbWidth=128", "--set", "eGreenAdd=", "--place",
                                     "left", "5", "5", "--run", "2", "--dump", "d.json"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kNoStartPicture + "'' is not a valid floating point value\n");
    const auto dump = nlohmann::json::parse(ReadFile(fs::path(folder.Path()) / "d.json"));
    for (const char* key :
         {"Iteration", "Seed",     "LiveCount",  "BlueCount",  "BlueTotal",   "BestFF",
          "BestLost",  "Best",     "GenVersion", "MaxAgeSeen", "MaxFuelSeen", "BlueMassPeak",
          "StatX",     "VScale",   "FrameSkip",  "TimerTicks", "WanderX",     "WanderY",
          "FieldMask", "RunState", "KindStats",  "Settings",   "Controls",    "ControlsEnabled",
          "Greens",    "Blues",    "Messages"})
        EXPECT_TRUE(dump.contains(key)) << key;
    // The line about the absent start picture goes to stderr only; it is not among the dump's
    // messages.
    EXPECT_EQ(dump["Messages"], nlohmann::json::array({"'' is not a valid floating point value"}));
    // A field 128 wide has the mask 128 - 1.
    EXPECT_EQ(dump["FieldMask"], 127);
    EXPECT_EQ(dump["Controls"]["cbWidth"], "128");
    // The control keeps the text as entered, even though it is not a valid number.
    EXPECT_EQ(dump["Controls"]["eGreenAdd"], "");
    // The JSON type follows the kind of control: a check box is a boolean, a track bar a whole
    // number, an edit or list its text, and a button its caption.
    EXPECT_EQ(dump["Controls"]["cbBg"], true);
    EXPECT_TRUE(dump["Controls"]["tbScale"].is_number_integer());
    EXPECT_EQ(dump["Controls"]["bStartStop"], "Старт");
    EXPECT_EQ(dump["ControlsEnabled"]["cbWidth"], true);
    EXPECT_EQ(dump["Settings"]["FFDiscount"].get<float>(), 0.9999f);
    EXPECT_EQ(dump["Settings"]["DNA"], true);
    EXPECT_EQ(dump["KindStats"].size(), 2u);
    // Must hold before element 0 is read below.
    ASSERT_FALSE(dump["Blues"].empty());
    for (const char* key : {"Kind", "Dead", "Fuel", "Age", "X", "Y", "CellX", "CellY", "Color",
                            "Carnivory", "Generation"})
        EXPECT_TRUE(dump["Blues"][0].contains(key)) << key;
}

// A .raw picture is bare pixels of four bytes, so its size proves its width and height. The field
// follows the preset, 64 x 64 x 4 = 16384 bytes, while the background stays 512 x 512.
TEST(Sim, PicturesHaveTheirSizes) {
    TempFolder folder;
    ASSERT_EQ(RunSimNoData(folder.Path(), {"--preset", "boot", "--run", "5", "--field", "f.raw",
                                           "--graph", "g.raw", "--brain", "b.raw", "--background",
                                           "bg.raw", "--default-gene", "gene.bin"})
                  .status,
              0);
    const fs::path dir = folder.Path();
    EXPECT_EQ(fs::file_size(dir / "f.raw"), 64u * 64 * 4);
    EXPECT_EQ(fs::file_size(dir / "g.raw"), 513u * 140 * 4);
    EXPECT_EQ(fs::file_size(dir / "b.raw"), 117u * 41 * 4);
    EXPECT_EQ(fs::file_size(dir / "bg.raw"), 512u * 512 * 4);
    EXPECT_EQ(fs::file_size(dir / "gene.bin"), 8560u);
}

// name becomes part of the test's name, so it must be unique and made of letters and digits.
struct UsageRow {
    const char* name;
    std::vector<std::string> args;
};
// Keeps the test names free of raw bytes.
void PrintTo(const UsageRow& row, std::ostream* os) {
    *os << row.name;
}

class UsageErrors : public ::testing::TestWithParam<UsageRow> {};

TEST_P(UsageErrors, OneLineExitTwoNothingWritten) {
    TempFolder folder;
    std::vector<std::string> args = GetParam().args;
    // Both outputs are asked for last, so a run that went ahead despite the bad argument would
    // leave files to find.
    args.insert(args.end(), {"--dump", "d.json", "--field", "f.png"});
    const SimResult r = RunSimNoData(folder.Path(), args);
    EXPECT_EQ(r.status, 2);
    // Needed before the next check: for an empty text, find gives npos and size() - 1 wraps to the
    // same value, so silence would pass as one line.
    ASSERT_FALSE(r.err.empty());
    // The first line break must also be the last character, which allows exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "d.json"));
    EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "f.png"));
    EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "Ambrel2.dna"));
}

// The test appends its own outputs, so in MissingValue the word after --run is '--dump', and in
// MissingCoordinate the same word stands where the second number belongs. TrackbarRange is one
// above the 200 that VirtualClock uses. DisabledControl needs both settings, since what the first
// leaves behind decides whether the second is allowed. In ErrorAfterAnOutput a valid --dump comes
// first, and its file must still not appear.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrors,
    ::testing::Values(
        UsageRow{"UnknownOption", {"--bogus"}}, UsageRow{"UnknownPreset", {"--preset", "nope"}},
        UsageRow{"UnknownControl", {"--set", "eNope=1"}},
        UsageRow{"NoEquals", {"--set", "eGreenAdd"}},
        UsageRow{"CheckBoxValue", {"--set", "cbBg=yes"}},
        UsageRow{"UnknownItem", {"--set", "cbWidth=100"}},
        UsageRow{"TrackbarValue", {"--set", "tbScale=5x"}},
        UsageRow{"TrackbarRange", {"--set", "tbTimeScale=201"}},
        UsageRow{"EditLineBreak", {"--seed", "1\n2"}}, UsageRow{"Label", {"--set", "laFF=1"}},
        UsageRow{"Button", {"--click", "bStartStop"}},
        UsageRow{"MouseButton", {"--place", "up", "1", "2"}},
        UsageRow{"MissingCoordinate", {"--place", "left", "1"}},
        UsageRow{"DragWithoutPoints", {"--drag", "left"}}, UsageRow{"NegativeRun", {"--run", "-1"}},
        UsageRow{"MissingValue", {"--run"}}, UsageRow{"PictureEnding", {"--graph", "g.gif"}},
        UsageRow{"CommaClock", {"--clock-ms-per-frame", "1,5"}},
        UsageRow{"NoWorkDir", {"--workdir", "no/such/folder"}},
        UsageRow{"ZeroThreads", {"--threads", "0"}},
        UsageRow{"TooManyThreads", {"--threads", "257"}},
        UsageRow{"ThreadsNotANumber", {"--threads", "4x"}},
        UsageRow{"ThreadsTwice", {"--threads", "2", "--threads", "3"}},
        UsageRow{"DisabledControl", {"--set", "cbDNA=off", "--set", "cbMemOn=off"}},
        // The refusal comes before the message of the edit and the gene file of the run.
        UsageRow{"DisabledAfterARun",
                 {"--set", "eGreenAdd=x", "--place", "left", "5", "5", "--run", "3", "--preset",
                  "boot", "--set", "cbDNA=off", "--set", "cbMemSteps=0"}},
        UsageRow{"ErrorAfterAnOutput", {"--dump", "d.json", "--set", "tbScale=0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sim, AFailedGeneSaveEndsTheRunOnItsOwnLine) {
    TempFolder folder;
    fs::create_directory(fs::path(folder.Path()) / "Ambrel2.dna");  // the save cannot replace it
    // The clock step makes the virtual time, and with it the run, independent of the machine's
    // speed.
    const SimResult r =
        RunSimNoData(folder.Path(), {"--clock-ms-per-frame", "150", "--preset", "waves",
                                     "--progress", "--run", "50", "--dump", "d.json"});
    // A message alone does not make the run fail when --strict is not given.
    ASSERT_EQ(r.status, 0);
    const auto dump = nlohmann::json::parse(ReadFile(fs::path(folder.Path()) / "d.json"));
    // All 50 frames would have ended at iteration 49, so a lower number shows that the failed save
    // stopped the run early.
    EXPECT_LT(dump["Iteration"], 49);
    EXPECT_EQ(dump["RunState"], "Старт");
    // Controls must be usable again, as after an ordinary stop.
    EXPECT_EQ(dump["ControlsEnabled"]["cbWidth"], true);
    EXPECT_EQ(dump["ControlsEnabled"]["bOpenBg"], true);
    ASSERT_EQ(dump["Messages"].size(), 1u);
    // The progress bar breaks its line for the message.
    EXPECT_NE(r.err.find("\n" + dump["Messages"][0].get<std::string>() + "\n"), std::string::npos)
        << r.err;
}

TEST(Sim, DumpKeepsTextsThatAreNotUtf8) {
    TempFolder folder;
    // The byte FF cannot occur in UTF-8, and JSON text has to be valid UTF-8.
    const SimResult r = RunSimNoData(folder.Path(), {"--set", "eKG=\xff", "--dump", "d.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto dump = nlohmann::json::parse(ReadFile(fs::path(folder.Path()) / "d.json"));
    // These three bytes are U+FFFD, the replacement character, which stands in the dump for the
    // byte that could not be kept.
    EXPECT_EQ(dump["Controls"]["eKG"], "\xEF\xBF\xBD");
    EXPECT_EQ(dump["Messages"].size(), 1u);
}

// Without the test environment's platform variable, every rendering must pick
// the offscreen platform by itself.
TEST(Sim, RendersTheWindowTwice) {
    AMBREL_NEEDS_QT();
    TempFolder folder;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Copied before the variable is removed, because the pointer from getenv may not stay valid
    // once the environment changes.
    const std::string saved = platform ? platform : "";
    unsetenv("QT_QPA_PLATFORM");
    const SimResult r = RunSimNoData(folder.Path(), {"--view", "a.png", "--view", "b.png"});
    // Restored before the first ASSERT, which could leave the test early and let later tests run
    // without the variable. If it was not set before, it stays unset.
    if (platform) setenv("QT_QPA_PLATFORM", saved.c_str(), 1);
    ASSERT_EQ(r.status, 0) << r.err;
    // Nothing else may reach stderr, so a complaint from the drawing side fails here too.
    EXPECT_EQ(r.err, kNoStartPicture);
    const std::string first = ReadFile(fs::path(folder.Path()) / "a.png");
    EXPECT_FALSE(first.empty());
    // The second rendering in the same run must not be affected by the first.
    EXPECT_TRUE(first == ReadFile(fs::path(folder.Path()) / "b.png"));
}

// The runner leaves drawing to the drawing runner beside it: a copy without
// one fails with a reason naming where it looked, and runs nothing.
TEST(Sim, DrawingWithoutTheDrawingRunnerSaysWhereItLooked) {
    AMBREL_NEEDS_QT();
    TempFolder folder;
    const fs::path alone = fs::path(folder.Path()) / "ambrel2-sim";
    // A real copy in an otherwise empty folder, so that there is no drawing runner next to it.
    fs::copy_file(AMBREL_SIM_PATH, alone);
    for (const std::string output : {"--view", "--plot"}) {
        // The command is put together here because RunSimNoData does not take the path of another
        // program. The redirection names sim.err, which is read back from the folder below.
        const std::string line =
            ProgramLine(folder.Path(), kNoInstalledData, alone.string(),
                        {"--run", "3", "--dump", "d.json", output, "out.png"}) +
            " >/dev/null 2>sim.err";
        const SimResult r =
            SimOutcome(std::system(line.c_str()), fs::path(folder.Path()) / "sim.err");
        // Status 1 sets this failure apart from the 2 of a usage error: the arguments themselves
        // are valid.
        EXPECT_EQ(r.status, 1) << output;
        // The expected text ends at the semicolon, which leaves open what the message says after
        // the first place.
        EXPECT_NE(r.err.find("cannot draw the window or charts: the drawing runner could not be "
                             "started (" +
                             (fs::path(folder.Path()) / "ambrel2-sim-draw").string() +
                             ": No such file or directory; "),
                  std::string::npos)
            << r.err;
        // --run and --dump stand before the drawing option, so a missing dump shows that the check
        // came ahead of them.
        EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "d.json")) << output;
    }
}

TEST(Sim, WorkDirHoldsTheEngineFiles) {
    TempFolder cwd, work;
    // Two folders tell the two rules apart: Ambrel2.dna follows --workdir, while the relative name
    // given to --dump is resolved against the folder the program was started in.
    ASSERT_EQ(RunSimNoData(cwd.Path(), {"--workdir", work.Path(), "--place", "left", "9", "9",
                                        "--run", "1", "--dump", "d.json"})
                  .status,
              0);
    EXPECT_TRUE(fs::exists(fs::path(work.Path()) / "Ambrel2.dna"));
    EXPECT_FALSE(fs::exists(fs::path(cwd.Path()) / "Ambrel2.dna"));
    EXPECT_TRUE(fs::exists(fs::path(cwd.Path()) / "d.json"));
}

TEST(Sim, HelpPrintsTheUsage) {
    TempFolder folder;
    const std::string out = (fs::path(folder.Path()) / "help.txt").string();
    // Only stdout is redirected, so the usage must be printed there and not on stderr. The full
    // path is needed because this command does not change folder.
    const std::string command = Quote(AMBREL_SIM_PATH) + " --help >" + Quote(out);
    ASSERT_EQ(std::system(command.c_str()), 0);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the usage line.
    EXPECT_EQ(ReadFile(out).rfind("usage: ambrel2-sim", 0), 0u);
}

}  // namespace
}  // namespace ambrel::testing
