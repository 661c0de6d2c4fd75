// A world saved by the runner and loaded by another process goes on exactly
// as the uninterrupted run: every output byte, the gene file and the stats
// rows of the frames after the save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "tools/SimRun.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

// In one read: the records of a full world are close to a gigabyte.
std::string ReadFile(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) return {};
    std::string bytes(size, '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), std::streamsize(size));
    return bytes;
}

// A working folder with the shipped pictures, as a user's would be.
fs::path NewFolder(const TempFolder& root, const std::string& name) {
    const fs::path folder = fs::path(root.Path()) / name;
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(fs::path(AMBREL_SOURCE_DIR) / "assets"))
        if (entry.path().extension() == ".bmp")
            fs::copy_file(entry.path(), folder / entry.path().filename());
    return folder;
}

const std::vector<std::string> kCompared = {"dump.json", "records.bin", "gene.bin",  "field.raw",
                                            "bg.raw",    "graph.raw",   "brain.raw", "Ambrel2.dna"};

std::vector<std::string> Outputs() {
    return {"--dump",  "dump.json", "--records",    "records.bin", "--default-gene", "gene.bin",
            "--field", "field.raw", "--background", "bg.raw",      "--graph",        "graph.raw",
            "--brain", "brain.raw", "--stats",      "stats.csv"};
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The stats rows of the last frames of the whole run are the continuation's rows.
void ExpectSameTailOfStats(const fs::path& whole, const fs::path& continued) {
    const std::vector<std::string> all = Lines(ReadFile(whole / "stats.csv"));
    const std::vector<std::string> tail = Lines(ReadFile(continued / "stats.csv"));
    ASSERT_FALSE(tail.empty());
    ASSERT_LE(tail.size(), all.size());
    EXPECT_EQ(tail[0], all[0]);  // the header
    EXPECT_TRUE(std::equal(tail.begin() + 1, tail.end(), all.end() - (tail.size() - 1)));
}

void ExpectSameOutputs(const fs::path& a, const fs::path& b) {
    for (const std::string& f : kCompared) {
        // Only the gene file may be missing, when no creature became the best.
        ASSERT_TRUE(fs::exists(a / f) || f == "Ambrel2.dna") << f;
        EXPECT_EQ(fs::exists(a / f), fs::exists(b / f)) << f;
        EXPECT_TRUE(ReadFile(a / f) == ReadFile(b / f)) << f << " differs";
    }
}

struct Continuation {
    const char* name;
    std::vector<std::string> before;        // the actions up to the first run
    int k;                                  // frames before the save
    int m;                                  // frames after it
    std::vector<std::string> between = {};  // actions after the load, before the second run
};
void PrintTo(const Continuation& c, std::ostream* os) {
    *os << c.name;
}

class WorldContinuation : public ::testing::TestWithParam<Continuation> {};

// 150 ms a frame ticks 1, 2, 1, 2: an odd k saves the clock half-way to a tick.
TEST_P(WorldContinuation, ALoadedWorldGoesOnAsTheWholeRun) {
    const Continuation& c = GetParam();
    const std::vector<std::string> clock = {"--clock-ms-per-frame", "150"};
    TempFolder root;

    // Without changes between, one run of k + m frames. With changes, the
    // same run saved in one process and changed there is the reference: a
    // change in the middle of a run has no other form on a command line.
    const fs::path whole = NewFolder(root, "whole");
    std::vector<std::string> args = Concat(clock, c.before);
    if (c.between.empty()) {
        args = Concat(args, {"--run", std::to_string(c.k + c.m)});
    } else {
        args = Concat(args, {"--run", std::to_string(c.k), "--save-world", "w.a2w"});
        args = Concat(Concat(args, c.between), {"--run", std::to_string(c.m)});
    }
    ASSERT_EQ(RunSim(whole, Concat(args, Outputs())).status, 0);

    const fs::path split = NewFolder(root, "split");
    args = Concat(Concat(clock, c.before), {"--run", std::to_string(c.k), "--save-world", "w.a2w"});
    const SimResult saved = RunSim(split, args);
    ASSERT_EQ(saved.status, 0) << saved.err;
    args = Concat(Concat(clock, {"--load-world", "w.a2w"}), c.between);
    args = Concat(args, {"--run", std::to_string(c.m)});
    const SimResult loaded = RunSim(split, Concat(args, Outputs()));
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    ExpectSameOutputs(whole, split);
    ExpectSameTailOfStats(whole, split);

    // The cap's frames are long; its in-process run adds nothing the others miss.
    if (!c.between.empty() || c.k + c.m <= 2) return;
    // In one process the run goes on past the save just the same.
    const fs::path inProcess = NewFolder(root, "inprocess");
    args = Concat(Concat(clock, c.before), {"--run", std::to_string(c.k), "--save-world", "w.a2w"});
    args = Concat(Concat(args, c.between), {"--run", std::to_string(c.m)});
    ASSERT_EQ(RunSim(inProcess, Concat(args, Outputs())).status, 0);
    ExpectSameOutputs(whole, inProcess);
    EXPECT_TRUE(ReadFile(whole / "stats.csv") == ReadFile(inProcess / "stats.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryPreset, WorldContinuation,
    ::testing::Values(Continuation{"default", {"--preset", "default", "--seed", "7"}, 61, 60},
                      Continuation{"waves", {"--preset", "waves", "--seed", "-3"}, 61, 60},
                      Continuation{"feer", {"--preset", "feer", "--seed", "11"}, 81, 80},
                      Continuation{"bars", {"--preset", "bars", "--seed", "5"}, 61, 60},
                      Continuation{"boot", {"--preset", "boot", "--seed", "42"}, 401, 400},
                      Continuation{"test",
                                   {"--preset", "test", "--place", "left", "300", "300", "--drag",
                                    "left", "10", "10", "20", "20", "30", "25"},
                                   41,
                                   40},
                      Continuation{"128",
                                   {"--preset", "128", "--seed", "9"},
                                   201,
                                   150,
                                   {"--set", "cbSigm=on", "--set", "eStepPrice=1,5"}},
                      Continuation{"32mark", {"--preset", "32mark", "--seed", "2"}, 401, 400},
                      // The cap: after the load every birth of the frame reuses the newest
                      // blue's record, so record indices and the free list show in what follows.
                      Continuation{
                          "cap", {"--set", "eGreenAdd=0", "--set", "eRedAdd=100100"}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorldSim, ARunAfterALoadOfAnIdleWorldTakesItsSeedAgain) {
    // Saved after a click, not right after a run: the next run starts anew
    // from eRandomSeed, as it would have in the saving process.
    TempFolder root;
    const fs::path whole = NewFolder(root, "whole");
    ASSERT_EQ(RunSim(whole, Concat({"--clock-ms-per-frame", "40", "--run", "20", "--click",
                                    "pbStat", "--run", "20"},
                                   Outputs()))
                  .status,
              0);
    const fs::path split = NewFolder(root, "split");
    ASSERT_EQ(RunSim(split, {"--clock-ms-per-frame", "40", "--run", "20", "--click", "pbStat",
                             "--save-world", "w.a2w"})
                  .status,
              0);
    ASSERT_EQ(
        RunSim(split, Concat({"--clock-ms-per-frame", "40", "--load-world", "w.a2w", "--run", "20"},
                             Outputs()))
            .status,
        0);
    ExpectSameOutputs(whole, split);
}

TEST(WorldSim, ARefusedLoadIsAMessageAndChangesNothing) {
    TempFolder root;
    const fs::path folder = NewFolder(root, "f");
    const fs::path other = NewFolder(root, "g");
    { std::ofstream(folder / "bad.a2w") << "AMBREL2W\x01"; }
    const std::vector<std::string> run = {
        "--clock-ms-per-frame", "40", "--seed", "3", "--run", "30"};
    ASSERT_EQ(RunSim(other, Concat(run, {"--dump", "plain.json"})).status, 0);
    const SimResult r = RunSim(
        folder, Concat(Concat(run, {"--load-world", "bad.a2w", "--load-world", "missing.a2w"}),
                       {"--dump", "refused.json"}));
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("'bad.a2w' is truncated (its header)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("File not found"), std::string::npos) << r.err;

    auto plain = nlohmann::json::parse(ReadFile(other / "plain.json"));
    auto refused = nlohmann::json::parse(ReadFile(folder / "refused.json"));
    const auto messages = refused["Messages"];
    ASSERT_EQ(messages.size(), plain["Messages"].size() + 2);
    plain.erase("Messages");
    refused.erase("Messages");
    EXPECT_EQ(plain, refused);
}

TEST(WorldSim, ASaveIntoAFolderThatIsNotThereIsAMessage) {
    TempFolder root;
    const fs::path folder = NewFolder(root, "f");
    const SimResult r = RunSim(folder, {"--run", "2", "--save-world", "no/such/w.a2w"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("File not found"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder / "no"));
}

TEST(WorldSim, NeedsAFileName) {
    TempFolder root;
    for (const char* option : {"--save-world", "--load-world"}) {
        const SimResult r = RunSim(root.Path(), {option});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.err.find(std::string(option) + " needs a value"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace ambrel::testing
