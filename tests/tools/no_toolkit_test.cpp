// The runner handed no toolkit, as in a build without Qt: what needs one is
// refused up front with one line, and everything else still runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Runner.h"
#include "control/ControlFixture.h"
#include "support/FileBytes.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

// status is the return value of RunSimulator, err the whole text it wrote to stderr meanwhile.
struct Outcome {
    int status;
    std::string err;
};

// Calls RunSimulator inside the test process with a default-constructed Toolkit. The working
// folder and clock step go in front, so the caller's arguments keep their own order behind them.
Outcome RunWithoutToolkit(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"--workdir", folder.string(), "--clock-ms-per-frame", "150"});
    ::testing::internal::CaptureStderr();
    const int status = sim::RunSimulator(args, sim::Toolkit{});
    return {status, ::testing::internal::GetCapturedStderr()};
}

// message has 'F/' where the folder's path belongs, since each case gets its folder only when it
// runs.
struct Refusal {
    std::vector<std::string> args;  // file names are made absolute in the folder
    std::string message;
};

TEST(NoToolkit, RefusesWhatNeedsOneBeforeAnythingRunsOrIsWritten) {
    // 'g.raw' is an accepted output, so that case must be refused for --brain, the later argument.
    // 'b.BMP' tries an ending in capitals.
    const std::vector<Refusal> cases = {
        {{"--run", "2", "--field", "f.png"},
         "--field: 'F/f.png': pictures can only be written as .raw (this build has no Qt)"},
        {{"--background", "b.BMP"},
         "--background: 'F/b.BMP': pictures can only be written as .raw (this build has no Qt)"},
        {{"--graph", "g.raw", "--brain", "b.png"},
         "--brain: 'F/b.png': pictures can only be written as .raw (this build has no Qt)"},
        {{"--run", "1", "--view", "v.png"},
         "--view: cannot draw the window (this build has no Qt)"},
        {{"--run", "1", "--plot", "p.svg"}, "--plot: cannot draw charts (this build has no Qt)"},
        {{"--bg", "x.bmp", "--run", "1"}, "--bg: cannot read pictures (this build has no Qt)"},
    };
    for (const Refusal& c : cases) {
        TempFolder folder;
        const std::string prefix = folder.Path() + "/";
        std::vector<std::string> args;
        // An argument with a dot and no leading dash counts as a file name: 'f.png' gets the
        // folder in front, while '2' and '--field' pass unchanged.
        for (const std::string& a : c.args)
            args.push_back(a.find('.') != std::string::npos && a[0] != '-' ? prefix + a : a);
        std::string message = c.message;
        // Messages without 'F/', such as the one for --view, stay as written.
        if (const size_t at = message.find("F/"); at != std::string::npos)
            message.replace(at, 2, prefix);
        const Outcome r = RunWithoutToolkit(folder.Path(), args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, "ambrel2-sim: " + message + "\n");
        // Some cases put --run before the refused option, so an empty folder also shows that the
        // refusal did not wait for its turn.
        EXPECT_TRUE(fs::is_empty(folder.Path())) << c.message << ": something was written";
    }
}

TEST(NoToolkit, RunsAndWritesRawPicturesAndTheDump) {
    TempFolder folder;
    const fs::path dir = folder.Path();
    // The outputs need full paths because --workdir does not move them: a relative name would land
    // in the test's own current folder.
    const Outcome r = RunWithoutToolkit(
        dir, {"--run", "3", "--field", (dir / "field.raw").string(), "--stats",
              (dir / "stats.csv").string(), "--dump", (dir / "dump.json").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Four bytes for each pixel of a 512 x 512 field, 1048576 in all, with no header.
    EXPECT_EQ(ReadFile(dir / "field.raw").size(), size_t(4 * 512 * 512));
    // Frames count from 0, so three of them end at iteration 2.
    EXPECT_NE(ReadFile(dir / "dump.json").find("\"Iteration\": 2"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "stats.csv").rfind("Iteration,", 0), 0u);
}

// A start-up picture that cannot be decoded is the message box of any
// unreadable picture: shown, counted by --strict, and the field stays black.
TEST(NoToolkit, StartPictureIsAMessageNotACrash) {
    TempFolder folder;
    const fs::path dir = folder.Path();
    // The picture must be present, or the run would report a missing file instead of a failed
    // decoding.
    fs::copy_file(fs::path(AMBREL_SOURCE_DIR) / "assets" / "bg.bmp", dir / "bg.bmp");
    const Outcome r =
        RunWithoutToolkit(dir, {"--strict", "--run", "1", "--dump", (dir / "dump.json").string()});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("Cannot read picture"), std::string::npos) << r.err;
    EXPECT_NE(ReadFile(dir / "dump.json").find("no picture decoder available"), std::string::npos);
}

}  // namespace
}  // namespace ambrel::testing
