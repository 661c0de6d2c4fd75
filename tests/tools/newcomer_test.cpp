// What a new user meets first: help, the control list, versions, exit
// statuses, progress output and the installed pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "tools/SimRun.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

// Runs the built programs through the shell as a user would and checks their exit status, stdout,
// stderr and output files. RunProgram turns one shell line into a Result, and Sim narrows it to
// the runner with a chosen data folder list; the tests then compare the captured text with the man
// pages, the control model or fixed fragments. Options are compared as sets, so their order and
// repetition in a text do not matter. Only the terminal progress test builds its own command line,
// because it needs a pseudo-terminal instead of files.
struct Result {
    int status;
    std::string out, err;
};

// Runs a program in the folder; `environment` goes before the command.
Result RunProgram(const std::string& folder, const std::string& program,
                  const std::vector<std::string>& args, const std::string& environment = "") {
    // The redirections follow the cd of ProgramLine, so run.out and run.err land in `folder` and
    // hold the output of the program alone.
    const std::string command =
        ProgramLine(folder, environment, program, args) + " >run.out 2>run.err";
    const int raw = std::system(command.c_str());
    Result r{ExitStatus(raw), ReadFile(fs::path(folder) / "run.out"),
             ReadFile(fs::path(folder) / "run.err")};
    // Removed once read, so that a later run whose cd fails reads two empty strings and not the
    // output of this one.
    fs::remove(fs::path(folder) / "run.out");
    fs::remove(fs::path(folder) / "run.err");
    return r;
}

// The default data folder keeps pictures installed on the machine out of the result. Only the
// value is quoted: the shell takes a word for an assignment only when the name and the equals sign
// stand outside quotes.
Result Sim(const std::string& folder, const std::vector<std::string>& args,
           const std::string& dataDirs = "/nonexistent") {
    return RunProgram(folder, AMBREL_SIM_PATH, args, "XDG_DATA_DIRS=" + Quote(dataDirs));
}

// Every long option that a text names ("--dump", "--list-controls", ...).
std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> options;
    // Group 1 takes the start of the text or one character that cannot belong to a word, so two
    // hyphens inside a word do not count. Group 2 is the option and has to end in a letter:
    // "[--dump]" gives "--dump".
    const std::regex option(R"((^|[^A-Za-z0-9-])(--[a-z][a-z-]*[a-z]))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

// Man pages write a hyphen as "\-".
std::string ManText(const char* page) {
    std::string text = ReadFile(fs::path(AMBREL_SOURCE_DIR) / "docs" / "man" / page);
    // Turns "\-\-dump" into "--dump", the form OptionsIn looks for. A page that cannot be read
    // gives an empty text, and so an empty set that fails the comparison.
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

TEST(Help, NamesEveryOptionTheParserKnowsAndTheManPageAgrees) {
    TempFolder folder;
    const Result help = Sim(folder.Path(), {"--help"});
    ASSERT_EQ(help.status, 0);
    // rfind from position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(help.out.rfind("usage: ambrel2-sim", 0), 0u);
    const std::set<std::string> options = OptionsIn(help.out);
    // Kept by hand: an option new to the parser has to be added here, since the checks below start
    // from the names that the help prints.
    for (const char* expected : {"--workdir",       "--clock-ms-per-frame",
                                 "--progress",      "--strict",
                                 "--list-controls", "--version",
                                 "--help",          "--preset",
                                 "--set",           "--seed",
                                 "--click",         "--place",
                                 "--drag",          "--bg",
                                 "--run",           "--dump",
                                 "--records",       "--default-gene",
                                 "--field",         "--background",
                                 "--graph",         "--brain",
                                 "--view",          "--stats"})
        EXPECT_TRUE(options.count(expected)) << expected;
    for (const char* heading : {"exit status:", "files:", "XDG_DATA_DIRS", "Ambrel2.dna"})
        EXPECT_NE(help.out.find(heading), std::string::npos) << heading;
    // No option in the help is unknown to the parser.
    for (const std::string& option : options) {
        // Each option is passed alone, even one that wants a value, so the status is left
        // unchecked and only the "unknown option" message counts as a failure.
        const Result r = Sim(folder.Path(), {option});
        EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << option << ": " << r.err;
    }
    // Equality works both ways: an option that only the man page names fails as well.
    EXPECT_EQ(OptionsIn(ManText("ambrel2-sim.1")), options);

#ifdef AMBREL_WINDOW_PATH  // the window is built only with Qt
    const Result window = RunProgram(folder.Path(), AMBREL_WINDOW_PATH, {"--help"});
    ASSERT_EQ(window.status, 0);
    EXPECT_EQ(window.out.rfind("usage: ambrel2", 0), 0u);
    EXPECT_EQ(OptionsIn(ManText("ambrel2.1")), OptionsIn(window.out));
#endif
}

TEST(Help, VersionsOfBothProgramsNeedNoDisplay) {
    TempFolder folder;
    // Two or three numbers with the line end right behind them: "1.2" and "1.2.3" pass, "1.2-beta"
    // does not.
    const std::regex version(R"(\d+\.\d+(\.\d+)?\n)");
    const Result sim = Sim(folder.Path(), {"--version"});
    ASSERT_EQ(sim.status, 0);
    EXPECT_EQ(sim.out.rfind("ambrel2-sim ", 0), 0u);
    EXPECT_TRUE(std::regex_search(sim.out, version)) << sim.out;
#ifdef AMBREL_WINDOW_PATH
    // Without any display the window could not open: the option must answer first.
    const Result window = RunProgram(folder.Path(), AMBREL_WINDOW_PATH, {"--version"},
                                     "env -u DISPLAY -u QT_QPA_PLATFORM");
    ASSERT_EQ(window.status, 0) << window.err;
    // Cuts the runner's 12-character prefix and puts the window's in its place, so both programs
    // must report the same version: "ambrel2-sim 1.2" calls for "ambrel2 1.2".
    EXPECT_EQ(window.out, "ambrel2 " + sim.out.substr(std::string("ambrel2-sim ").size()));
#endif
}

TEST(ListControls, EveryControlOnceWithItsKindDefaultAndValues) {
    TempFolder folder;
    const Result r = Sim(folder.Path(), {"--list-controls"});
    ASSERT_EQ(r.status, 0);
    std::map<std::string, std::string> lines;
    std::istringstream in(r.out);
    std::string line;
    // The heading is read before the loop, or it would be counted as a control called NAME.
    std::getline(in, line);
    EXPECT_EQ(line.rfind("NAME", 0), 0u);
    while (std::getline(in, line)) {
        const std::string name = line.substr(0, line.find(' '));
        // emplace keeps the first line of a name and reports false for a second one, which is how
        // a repeated control is caught.
        EXPECT_TRUE(lines.emplace(name, line).second) << "twice: " << name;
    }
    World world;
    ControlModel model(world);
    // The two iterators form a range only if both calls of Names() refer to the same container.
    std::set<std::string> expected(model.Names().begin(), model.Names().end());
    // These three must be listed too; inserting a name that the model already gave changes
    // nothing.
    expected.insert({"pb", "pbStat", "pbBestDna"});
    std::set<std::string> listed;
    for (const auto& [name, text] : lines) listed.insert(name);
    EXPECT_EQ(listed, expected);

    // Each part may stand anywhere in the control's line. The spaces in " on " and " 5 " make them
    // whole words, so a 15 does not pass for a 5.
    const struct {
        const char* name;
        std::vector<const char*> parts;
    } rows[] = {
        {"eGreenAdd", {"edit", "Создать новых, Растения", "\"10,0\"", "decimal"}},
        {"eMaxAge", {"edit", "\"10000\"", "integer", "frames"}},
        {"cbWidth", {"list", "Размер поля", "512|256|128|64|32"}},
        {"cbMemSteps", {"list", "Тактов мозга", "0|1|2|4|8|16|256"}},
        {"cbDNA", {"checkbox", "Мозг: вкл", " on "}},
        {"cbTrace", {"checkbox", "Вид: след", " off "}},
        {"tbTimeScale", {"trackbar", " 5 ", "1..200"}},
        {"bBestSave", {"button", "в файл", "--click"}},
    };
    // Indexing the map adds an empty line for a missing control, which then fails with a readable
    // message. `listed` was filled earlier and is not affected.
    for (const auto& row : rows)
        for (const char* part : row.parts)
            EXPECT_NE(lines[row.name].find(part), std::string::npos)
                << row.name << " lacks " << part << ": " << lines[row.name];
}

// `name` becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct StatusRow {
    const char* name;
    std::vector<std::string> args;
    int status;
};
// GoogleTest finds this through the namespace of StatusRow; without it a failure would show the
// row as raw bytes.
void PrintTo(const StatusRow& row, std::ostream* os) {
    *os << row.name;
}

// From here on a plain ExitStatus means this class and hides the function that RunProgram calls,
// so RunProgram has to stay above it.
class ExitStatus : public ::testing::TestWithParam<StatusRow> {};

TEST_P(ExitStatus, TellsScriptsWhatHappened) {
    TempFolder folder;
    // A folder in the gene file's place: the automatic save of the run fails.
    fs::create_directory(fs::path(folder.Path()) / "blocked");
    // Placed in a subfolder so that only the row with "--workdir blocked" meets it.
    fs::create_directory(fs::path(folder.Path()) / "blocked" / "Ambrel2.dna");
    const Result r = Sim(folder.Path(), GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
}

// The rows fix the meaning of each status: 0 for a finished run, even with messages, 1 for an
// output that could not be written, 2 for wrong usage and 3 for a message under --strict. Where 1
// and 3 both apply, 1 wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatus,
    ::testing::Values(
        StatusRow{"Clean", {"--run", "3", "--dump", "d.json"}, 0},
        StatusRow{"StrictClean", {"--strict", "--run", "3", "--dump", "d.json"}, 0},
        StatusRow{"MessageWithoutStrict", {"--set", "eGreenAdd=x", "--dump", "d.json"}, 0},
        StatusRow{"MessageWithStrict", {"--strict", "--set", "eGreenAdd=x", "--dump", "d.json"}, 3},
        StatusRow{"SeedMessageWithStrict", {"--strict", "--seed", "1,5", "--run", "5"}, 3},
        StatusRow{"FailedGeneSaveWithStrict",
                  {"--strict", "--workdir", "blocked", "--preset", "waves", "--run", "30"},
                  3},
        StatusRow{"OutputNotWritten", {"--dump", "no/such/folder/d.json"}, 1},
        StatusRow{"OutputNotWrittenBeatsStrict",
                  {"--strict", "--set", "eGreenAdd=x", "--dump", "no/such/folder/d.json"},
                  1},
        StatusRow{"NothingToDo", {}, 2}, StatusRow{"OnlyOptions", {"--progress", "--strict"}, 2},
        StatusRow{"UnknownOption", {"--frames", "3"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExitStatus, NothingToDoPrintsTheUsage) {
    TempFolder folder;
    const Result r = Sim(folder.Path(), {});
    EXPECT_EQ(r.status, 2);
    // Unlike --help, which prints the usage to stdout with status 0, a call without work sends it
    // to stderr and leaves stdout empty.
    EXPECT_EQ(r.err.rfind("usage: ambrel2-sim", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos);
    EXPECT_EQ(r.out, "");
}

TEST(ExitStatus, ARunEndedEarlySaysSo) {
    TempFolder folder;
    // Here the folder blocks the gene file in the working folder itself. Without --strict the
    // failed save ends the run but leaves the status at 0, and the pattern leaves open at which
    // frame that happens.
    fs::create_directory(fs::path(folder.Path()) / "Ambrel2.dna");
    const Result r = Sim(folder.Path(), {"--preset", "waves", "--run", "40"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_search(r.err, std::regex("the run ended after \\d+ of 40 frames\n")))
        << r.err;
}

TEST(Progress, IntoAFileOneLineEveryTenthWithoutCarriageReturns) {
    TempFolder folder;
    const Result r = Sim(folder.Path(), {"--progress", "--run", "200"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    std::istringstream in(r.err);
    std::vector<std::string> lines;
    // Other messages may share stderr, so only the lines with "frame " are kept.
    for (std::string line; std::getline(in, line);)
        if (line.find("frame ") != std::string::npos) lines.push_back(line);
    // A tenth of 200 frames is 20, which gives lines at 20, 40 and so on up to 200. The assertion
    // also guards the indexes 0 and 9 below.
    ASSERT_EQ(lines.size(), 10u) << r.err;
    EXPECT_NE(lines[0].find("frame 20 of 200 (10 %)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("frames/s"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("left"), std::string::npos) << lines[0];
    EXPECT_NE(lines[9].find("frame 200 of 200 (100 %)"), std::string::npos) << lines[9];
}

TEST(Progress, OnATerminalABarWithSpeedAndTimeLeft) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no 'script' program to stand in for a terminal";
    TempFolder folder;
    const std::string log = (fs::path(folder.Path()) / "tty.txt").string();
    // Quoted twice: the paths here for the shell that `script` starts, then the whole line below
    // as the one word that -c takes. The paths are absolute because this line has no cd.
    const std::string inner = "XDG_DATA_DIRS=/nonexistent " + Quote(AMBREL_SIM_PATH) +
                              " --progress --run 300 --dump " +
                              Quote((fs::path(folder.Path()) / "d.json").string());
    // `script` runs the command on a pseudo-terminal and, through -e, returns its status. The
    // typescript goes to /dev/null, as the log already receives the same output from stdout.
    const std::string command =
        "script -qec " + Quote(inner) + " /dev/null >" + Quote(log) + " 2>&1 </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("\r["), std::string::npos) << text;
    EXPECT_NE(text.find("300/300"), std::string::npos) << text;
    EXPECT_NE(text.find("frames/s"), std::string::npos) << text;
    // The line form used for files must not appear beside the bar.
    EXPECT_EQ(text.find("ambrel2-sim: frame"), std::string::npos) << text;
}

// A prefix laid out as an installation: bin/ambrel2-sim and share/ambrel2.
TEST(Pictures, MissingOnesComeFromTheDataFoldersInOrder) {
    // Without Qt this returns from the test body, so it has to stand directly in it and not in a
    // helper.
    AMBREL_NEEDS_QT();
    TempFolder work, first, second;
    const fs::path assets = fs::path(AMBREL_SOURCE_DIR) / "assets";
    for (const fs::path& dir : {fs::path(first.Path()), fs::path(second.Path())})
        fs::create_directories(dir / "ambrel2");
    // europe.bmp only in the second folder, bars32.bmp (as europe.bmp) in the first.
    fs::copy_file(assets / "europe.bmp", fs::path(second.Path()) / "ambrel2" / "europe.bmp");
    // Stored under the name that the preset asks for. The second folder holds a different picture
    // of that name, so a search in the wrong order shows in the pixels.
    fs::copy_file(assets / "bars32.bmp", fs::path(first.Path()) / "ambrel2" / "bars.bmp");
    fs::copy_file(assets / "bars.bmp", fs::path(second.Path()) / "ambrel2" / "bars.bmp");
    // The relative entry must not stop the search: europe.bmp lies only in the folder behind it.
    const std::string dirs = first.Path() + ":relative/ignored:" + second.Path();

    Result r = Sim(work.Path(), {"--preset", "default", "--background", "bg.raw"}, dirs);
    ASSERT_EQ(r.status, 0);
    // bg.bmp is nowhere: one line; europe.bmp is found: none.
    EXPECT_EQ(r.err,
              "ambrel2-sim: picture 'bg.bmp' not found in the working folder or the installed "
              "data folders; the background is black\n");
    EXPECT_EQ(fs::file_size(fs::path(work.Path()) / "bg.raw"), 512u * 512 * 4);

    // The first folder wins: bars.bmp there is the 32-pixel picture.
    r = Sim(work.Path(), {"--preset", "bars", "--background", "bars.raw"}, dirs);
    ASSERT_EQ(r.status, 0);
    // The size is that of the 512 by 512 field at 4 bytes a pixel, whatever the picture measures,
    // so only the content can tell which one was used.
    EXPECT_EQ(fs::file_size(fs::path(work.Path()) / "bars.raw"), 512u * 512 * 4);
    const std::string padded = ReadFile(fs::path(work.Path()) / "bars.raw");
    // Row 0, column 40 starts at byte 160. The expected bytes are built by count because a literal
    // would end at its first zero.
    EXPECT_EQ(padded.substr(40 * 4, 4), std::string(4, '\0'));  // black beyond 32 columns

    // The working folder comes first of all: the full 512-pixel beds, not the small picture.
    fs::copy_file(assets / "bars.bmp", fs::path(work.Path()) / "bars.bmp");
    r = Sim(work.Path(), {"--preset", "bars", "--background", "local.raw"}, dirs);
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(ReadFile(fs::path(work.Path()) / "local.raw"), padded);
    // A reference made with bars.bmp in the working folder and no data folders. The inequality
    // above only rules out the small picture; equality with this shows that the local one was
    // used.
    const std::string fromSecond = [&] {
        TempFolder other;
        fs::copy_file(assets / "bars.bmp", fs::path(other.Path()) / "bars.bmp");
        Sim(other.Path(), {"--preset", "bars", "--background", "ref.raw"});
        return ReadFile(fs::path(other.Path()) / "ref.raw");
    }();
    EXPECT_EQ(ReadFile(fs::path(work.Path()) / "local.raw"), fromSecond);
}

}  // namespace
}  // namespace ambrel::testing
