// ambrel2-sim --replay on journals recorded here through the control model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "control/Journal.h"
#include "tools/SimRun.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

nlohmann::json Dump(const fs::path& path) {
    return nlohmann::json::parse(ReadFile(path));
}

// A session through the control model, as the window would drive it, in a
// folder of its own: a preset picture, a gene save, and a stop asked for at
// a graph step from frame 3 on, after a setting changed at one from frame 2.
class Replay : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(fs::path(AMBREL_SOURCE_DIR) / "assets" / "bars32.bmp",
                      fs::path(session.Path()) / "bars32.bmp");
        world.WorkDir = session.Path();
        world.Decoder = &decoder;
        model = std::make_unique<ControlModel>(world);
        journal = std::make_unique<SessionJournal>(*model);
        std::string error;
        EXPECT_TRUE(journal->StartFile(JournalPath(), error)) << error;
        model->PumpHook = [this] {
            const InputPlace here = model->Place();
            // Displayed frames thin out as the auto time scale grows.
            if (here.At != PumpKind::Graph) return;
            if (here.Frame >= 2) model->UserSetChecked("cbRXY", true);
            if (here.Frame >= 3 && model->State() == RunState::Running)
                model->UserClick("bStartStop");
        };
        model->FormCreate();
        model->UserClick("bPreset32mark");
        model->UserSetText("eRandomSeed", "3");
        model->UserClick("bBestSave");
        model->UserClick("bStartStop");
        journal.reset();
    }
    std::string JournalPath() const { return session.Path() + "/session.jsonl"; }
    // Replays in the other folder, with every output there.
    SimResult Play(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--replay",  JournalPath(),    "--dump",
                                         "dump.json", "--default-gene", "gene.bin"};
        args.insert(args.end(), more.begin(), more.end());
        return RunSim(replay.Path(), args);
    }
    std::string Journal() const { return ReadFile(JournalPath()); }

    TempFolder session, replay;
    World world;
    TestDecoder decoder;
    std::unique_ptr<ControlModel> model;
    std::unique_ptr<SessionJournal> journal;
};

const char* const kNoBackgroundLine =
    "ambrel2-sim: picture 'bg.bmp' not found in the working folder or the installed data "
    "folders; the background is black\n";

TEST_F(Replay, RestoresTheStartAndLeavesTheUsersGeneFileAlone) {
    AMBREL_NEEDS_QT();
    fs::copy_file(fs::path(AMBREL_SOURCE_DIR) / "assets" / "bars32.bmp",
                  fs::path(replay.Path()) / "bars32.bmp");
    const std::string usersGene(8560, '\x01');
    WriteFile(fs::path(replay.Path()) / "Ambrel2.dna", usersGene);

    SimResult r = Play();
    ASSERT_EQ(r.status, 0) << r.err;
    // The window started without a background picture, and the replay says so.
    EXPECT_EQ(r.err, kNoBackgroundLine);
    EXPECT_TRUE(ReadFile(fs::path(replay.Path()) / "Ambrel2.dna") == usersGene);
    const std::string windowGene(reinterpret_cast<const char*>(world.DefaultGene.get()),
                                 sizeof(Creature));
    EXPECT_TRUE(ReadFile(fs::path(replay.Path()) / "gene.bin") == windowGene);

    const auto dump = Dump(fs::path(replay.Path()) / "dump.json");
    EXPECT_EQ(dump["Iteration"], world.Iteration);
    EXPECT_EQ(dump["Seed"], int32_t(world.Rand.Seed));
    EXPECT_EQ(dump["LiveCount"], world.LiveCount);
    EXPECT_EQ(dump["Controls"]["cbRXY"], true);
    EXPECT_EQ(dump["Controls"]["cbWidth"], "32");
    // The session can go on from where the window left it.
    r = Play({"--run", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Dump(fs::path(replay.Path()) / "dump.json")["Iteration"], world.Iteration + 4);
}

TEST_F(Replay, SaysWhatDiffersFromTheSession) {
    // No bars32.bmp here: the preset that loads it cannot play as it did.
    SimResult r = Play();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("'bars32.bmp', which is missing here"), std::string::npos) << r.err;

    // An input whose frame is not where its pump falls: the journal is not
    // this program's history, and the replay stops at once.
    std::string text = Journal();
    const size_t check = text.find("\"control\":\"cbRXY\"");
    ASSERT_NE(check, std::string::npos);
    const size_t frame = text.find("\"frame\":", check) + 8;
    const int64_t recorded = std::stoll(text.substr(frame));
    ASSERT_GE(recorded, 2);
    text.replace(frame, std::to_string(recorded).size(), std::to_string(recorded - 1));
    WriteFile(JournalPath(), text);
    r = Play();
    EXPECT_EQ(r.status, 0);
    const std::string place = "recorded at frame " + std::to_string(recorded - 1) + ", graph step";
    EXPECT_NE(r.err.find(place + " does not fall at its place (the replay is at frame " +
                         std::to_string(recorded)),
              std::string::npos)
        << r.err;
    const auto dump = Dump(fs::path(replay.Path()) / "dump.json");
    EXPECT_EQ(dump["Iteration"], recorded);
    EXPECT_EQ(dump["RunState"], "Старт");

    // A lost idle line: the next one comes out of order, before any run.
    text = Journal();
    const size_t seed = text.find("{\"ev\":\"text\",\"control\":\"eRandomSeed\"");
    ASSERT_NE(seed, std::string::npos);
    text.erase(seed, text.find('\n', seed) + 1 - seed);
    WriteFile(JournalPath(), text);
    r = Play();
    EXPECT_NE(r.err.find("comes out of order (input 1 was expected)"), std::string::npos) << r.err;
    EXPECT_EQ(Dump(fs::path(replay.Path()) / "dump.json")["Iteration"], -1);
}

// Recording stopped from the menu while the world runs: the journal is whole,
// and its replay ends the run after the frame in which the recording ended.
TEST(ReplayOfARecordingStoppedMidRun, EndsAfterThatFrame) {
    TempFolder session, replay;
    World world;
    TestDecoder decoder;
    world.WorkDir = session.Path();
    world.Decoder = &decoder;
    ControlModel model(world);
    SessionJournal journal(model);
    const std::string path = session.Path() + "/j.jsonl";
    std::string error;
    ASSERT_TRUE(journal.StartFile(path, error)) << error;
    int64_t stoppedAt = -2;
    model.PumpHook = [&] {
        const InputPlace here = model.Place();
        if (here.Frame == 2) model.UserSetText("eRedFuelLoss", "1,0");
        if (here.Frame >= 4 && journal.Recording()) {
            stoppedAt = here.Frame;
            journal.StopFile();
        }
        if (here.Frame >= 9) model.UserClick("bStartStop");
    };
    model.FormCreate();
    model.UserClick("bStartStop");
    ASSERT_GE(stoppedAt, 4);

    const SimResult r = RunSim(replay.Path(), {"--replay", path, "--dump", "dump.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The window started without a background picture, and the replay says so.
    EXPECT_EQ(r.err, kNoBackgroundLine);
    const auto dump = Dump(fs::path(replay.Path()) / "dump.json");
    EXPECT_EQ(dump["Iteration"], stoppedAt);
    EXPECT_EQ(dump["Controls"]["eRedFuelLoss"], "1,0");
    EXPECT_EQ(dump["RunState"], "Старт");
}

TEST_F(Replay, JournalsThatCannotBePlayedAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--run", "1", "--replay", JournalPath()}, "--replay must be the first action"},
        {{"--replay", replay.Path() + "/none.jsonl", "--dump", "d.json"}, "cannot be read"},
        {{"--replay", session.Path() + "/bars32.bmp", "--dump", "d.json"},
         "is not a session journal"},
        {{"--replay"}, "--replay needs a value"},
    };
    for (const auto& c : cases) {
        const SimResult r = RunSim(replay.Path(), c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(fs::path(replay.Path()) / "d.json"));
    }
}

}  // namespace
}  // namespace ambrel::testing
