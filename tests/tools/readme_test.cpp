// The README's examples, run as a reader of a fresh clone runs them: from the
// top folder, with the programs in build/, with small frame counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "support/FileBytes.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

std::string Readme() {
    return ReadFile(fs::path(AMBREL_SOURCE_DIR) / "README.md");
}

// The code block after the marker "<!-- example: NAME -->".
std::string Example(const std::string& name) {
    const std::string readme = Readme();
    // An unknown name gives an empty string, which the callers catch by looking for an expected
    // word in the result.
    const size_t marker = readme.find("<!-- example: " + name + " -->");
    if (marker == std::string::npos) return {};
    // The opening fence must be bare, with no language after the backticks. With open at 100 and
    // close at 150, the result is the 46 characters from 104 to 149, without the newline before
    // the closing fence.
    const size_t open = readme.find("```\n", marker);
    const size_t close = readme.find("\n```", open + 4);
    return readme.substr(open + 4, close - open - 4);
}

// A folder laid out as a clone after the build, and a home folder of its own.
class FreshClone : public ::testing::Test {
  protected:
    void SetUp() override {
        clone = fs::path(folder.Path()) / "clone";
        home = fs::path(folder.Path()) / "home";
        fs::create_directories(clone / "build");
        fs::create_directories(home);
        fs::create_directory_symlink(fs::path(AMBREL_SOURCE_DIR) / "assets", clone / "assets");
        fs::create_symlink(AMBREL_SIM_PATH, clone / "build" / "ambrel2-sim");
    }
    // Puts the given frame count in place of each '--run N' and runs the script from the clone's
    // top folder. HOME is the test's own folder and no installed data can be found. The bash flags
    // end the script at the first failing command, unset variable or failing pipe stage, so status
    // 0 speaks for the whole example. Each call overwrites err.txt.
    int Run(std::string script, int frames) {
        script = std::regex_replace(script, std::regex("--run [0-9]+"),
                                    "--run " + std::to_string(frames));
        const std::string command =
            "cd " + Quote(clone.string()) + " && HOME=" + Quote(home.string()) +
            " XDG_DATA_DIRS=/nonexistent bash -euo pipefail -c " + Quote(script) +
            " >/dev/null 2>" + Quote((home / "err.txt").string());
        return ExitStatus(std::system(command.c_str()));
    }
    TempFolder folder;
    fs::path clone, home;
};

TEST_F(FreshClone, RunnerExampleWritesWhatTheTextPromises) {
    AMBREL_NEEDS_QT();
    const std::string example = Example("runner");
    ASSERT_NE(example.find("build/ambrel2-sim"), std::string::npos) << example;
    ASSERT_EQ(Run(example, 300), 0) << ReadFile(home / "err.txt");
    const fs::path work = home / "ambrel2-boot";
    const std::string stats = ReadFile(work / "boot.csv");
    EXPECT_EQ(stats.rfind("Iteration,GreenCount,BlueCount,", 0), 0u);
    // More than ten line ends means the heading and at least ten rows of figures.
    EXPECT_GT(std::count(stats.begin(), stats.end(), '\n'), 10);
    EXPECT_GT(fs::file_size(work / "boot.png"), 1000u);
    EXPECT_EQ(fs::file_size(work / "Ambrel2.dna"), 8560u);

    // As the note says: the second run starts from the bred gene, and removing
    // the gene repeats the first run exactly.
    ASSERT_EQ(Run(example, 300), 0) << ReadFile(home / "err.txt");
    EXPECT_NE(ReadFile(work / "boot.csv"), stats);
    // The removal goes through Run so that $HOME is the test's home folder, not that of the person
    // running the tests.
    ASSERT_EQ(Run("rm -f \"$HOME/ambrel2-boot/Ambrel2.dna\"\n" + example, 300), 0);
    EXPECT_EQ(ReadFile(work / "boot.csv"), stats);

    const std::string plot = Example("plot");
    ASSERT_NE(plot.find("gnuplot"), std::string::npos);
    // Skipping only here keeps the checks above in force on machines without gnuplot.
    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gnuplot is not installed: the plot recipe was not run";
    ASSERT_EQ(Run(plot, 0), 0) << ReadFile(home / "err.txt");
    // A PNG file starts with one non-text byte, followed by these three letters.
    EXPECT_EQ(ReadFile(work / "boot-stats.png").substr(1, 3), "PNG");
}

TEST(Readme, GlossaryNamesEveryControl) {
    const std::string readme = Readme();
    World world;
    ControlModel model(world);
    std::vector<std::string> names = model.Names();
    // The glossary must also have these three names, added here by hand to those the model lists.
    names.insert(names.end(), {"pb", "pbStat", "pbBestDna"});
    for (const std::string& name : names)
        EXPECT_NE(readme.find("\n| `" + name + "` |"), std::string::npos) << name;
}

TEST(Readme, QuickStartStaysTwoCommands) {
    const std::string readme = Readme();
    const size_t start = readme.find("## Quick start");
    // The space after '##' keeps deeper headings inside the section. If no heading follows, end is
    // npos and the section runs to the end of the text.
    const size_t end = readme.find("\n## ", start + 1);
    const std::string section = readme.substr(start, end - start);
    size_t blocks = 0;
    // Each step goes from an opening fence to its closing one and searches on behind that. Without
    // the jump, the closing fence, which also matches, would be counted as another block.
    for (size_t at = section.find("```\n"); at != std::string::npos;
         at = section.find("```\n", section.find("\n```", at + 4) + 4))
        ++blocks;
    EXPECT_EQ(blocks, 2u) << section;
    EXPECT_NE(section.find("bash scripts/run.sh"), std::string::npos);
    EXPECT_NE(section.find("bash scripts/test.sh"), std::string::npos);
}

}  // namespace
}  // namespace ambrel::testing
