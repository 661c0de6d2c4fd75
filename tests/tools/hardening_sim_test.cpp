// The runner against hostile names, limits, empty worlds and the cap.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "environment/BmpBuilder.h"
#include "tools/SimRun.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

// Runs the runner in the folder through a shell of its own, after `prefix`
// (a shell command such as a limit) when given; stdout is dropped.
SimResult RunLimited(const std::string& folder, const std::vector<std::string>& args,
                     const std::string& prefix = "") {
    const std::string command = "sh -c " + Quote(SimLine(folder, args, prefix));
    return SimOutcome(std::system(command.c_str()), fs::path(folder) / "sim.err");
}

// Names the system cannot look up or enter are usage errors, not aborts.
TEST(HardenedRunner, BadFolderAndPictureNamesAreUsageErrors) {
    TempFolder folder;
    const fs::path dir = folder.Path();
    fs::create_symlink("loop", dir / "loop");
    fs::create_directory(dir / "closed");
    fs::permissions(dir / "closed", fs::perms::none);
    fs::permissions(dir, fs::perms::all);
    // As root every folder can be entered; an ordinary user is needed.
    const std::string asUser =
        ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    struct {
        const char* name;
        std::vector<std::string> args;
        std::string prefix;
    } rows[] = {
        {"empty picture name", {"--bg", ""}, ""},
        {"long folder name", {"--workdir", std::string(300, 'a')}, ""},
        {"looping folder name", {"--workdir", "loop/x"}, ""},
        {"folder that cannot be entered", {"--workdir", "closed"}, asUser},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.args.insert(row.args.end(), {"--dump", "d.json"});
        const SimResult r = RunLimited(folder.Path(), row.args, row.prefix);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.rfind("ambrel2-sim: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir / "d.json"));
    }
}

TEST(HardenedRunner, RecordsOfAnEmptyWorldAreAnEmptyFile) {
    TempFolder folder;
    const SimResult r = RunLimited(folder.Path(), {"--records", "r.bin", "--dump", "d.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(fs::path(folder.Path()) / "r.bin"), 0u);
}

// A background whose green adds 255 x 1e38 per step drives a blue's fuel to
// infinity; the dump still reads back, with the value as a string.
TEST(HardenedRunner, DumpWritesNonFiniteFloatsAsStrings) {
    AMBREL_NEEDS_QT();
    TempFolder folder;
    const fs::path dir = folder.Path();
    testing::BmpSpec green = testing::Rgb24(32, 32, [](int, int) { return 0x00FF00u; });
    const testing::Bytes bmp = testing::MakeBmp(green);
    std::ofstream(dir / "green.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    const SimResult r =
        RunLimited(folder.Path(), {"--bg", "green.bmp", "--set", "eKG=1e38", "--set", "eRedAdd=0",
                                   "--set", "eGreenAdd=0", "--place", "left", "10", "10", "--run",
                                   "2", "--dump", "d.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ReadFile(dir / "d.json");
    EXPECT_EQ(text.find("null,"), std::string::npos);
    const auto dump = nlohmann::json::parse(text);
    ASSERT_EQ(dump["Blues"].size(), 1u);
    EXPECT_EQ(dump["Blues"][0]["Fuel"], "inf");
    // The overflowed creature is never saved as the best gene.
    EXPECT_FALSE(fs::exists(dir / "Ambrel2.dna"));
}

// A world of greens alone stays within the cap.
TEST(HardenedRunner, GreensAloneStayWithinTheCap) {
    TempFolder folder;
    const SimResult r =
        RunLimited(folder.Path(), {"--set", "eGreenAdd=50000", "--set", "eRedAdd=0", "--set",
                                   "eGreenFuelLoss=0", "--run", "4", "--dump", "d.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto dump = nlohmann::json::parse(ReadFile(fs::path(folder.Path()) / "d.json"));
    EXPECT_EQ(dump["LiveCount"], 100001);
    EXPECT_EQ(dump["Greens"].size(), 100001u);
}

// Under a file-size limit an output fails with a message and exit 1; the
// previous file stays whole and no temporary is left.
TEST(HardenedRunner, FileSizeLimitLeavesNoHalfWrittenOutput) {
    AMBREL_NEEDS_QT();
    for (const std::string option : {"--dump", "--field", "--view"}) {
        SCOPED_TRACE(option);
        TempFolder folder;
        const fs::path dir = folder.Path();
        const std::string name = option == "--dump"    ? "out.json"
                                 : option == "--field" ? "out.raw"
                                                       : "out.png";
        std::ofstream(dir / name) << "old";
        const SimResult r = RunLimited(folder.Path(), {option, name}, "ulimit -f 4;");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("'" + name + "': Disk full"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir / name), "old");
        EXPECT_TRUE(Temporaries(dir).empty());
    }
}

// A FIFO as the start-up picture or given to --bg is refused, not waited on.
TEST(HardenedRunner, FifoPicturesAreRefusedWithoutHanging) {
    AMBREL_NEEDS_QT();
    TempFolder folder;
    const fs::path dir = folder.Path();
    ASSERT_EQ(::mkfifo((dir / "bg.bmp").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "other.bmp").c_str(), 0644), 0);
    const SimResult r =
        RunLimited(folder.Path(), {"--bg", "other.bmp", "--dump", "d.json"}, "timeout 60");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto dump = nlohmann::json::parse(ReadFile(dir / "d.json"));
    EXPECT_EQ(dump["Messages"],
              nlohmann::json::array({"File access denied", "File access denied"}));
}

}  // namespace
}  // namespace ambrel::testing
