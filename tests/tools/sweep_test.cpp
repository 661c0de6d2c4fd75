/*
 * Runs the sweep program as a real child process and judges it by its exit status, its output and
 * the files it leaves. The fixture gives a test its own root folder, where sweeps store their
 * definition, one numbered folder per run and a summary. A done.json in a run's folder marks that
 * run as finished, and the tests of restarting, collecting and failing turn on it. The last two
 * tests call the sweep's own functions directly, without the program. Everything is compiled only
 * where the build supplies the sweep program's path.
 */
#ifdef AMBREL_SWEEP_PATH
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Definition.h"
#include "Emit.h"
#include "support/FileBytes.h"
#include "support/QtPresence.h"

// POSIX leaves it to the program to declare this. Start hands it on so that children inherit the
// test's environment.
extern char** environ;

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;
using sweep::Axis;
using sweep::Definition;

// Starts a program without a shell, its stdout and stderr into `log`.
pid_t Start(const std::string& program, const std::vector<std::string>& args, const fs::path& log,
            const fs::path& folder = {}) {
    // argv points into the strings of `words`, so `words` must not change or go away before the
    // spawn. The array has to end with a null pointer.
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child. Stdout must be open on the log before stderr is
    // made a copy of it, and sharing one open file keeps the two streams from overwriting each
    // other. The folder changes last, so a relative log path still counts from the caller's
    // folder.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    // posix_spawn does not search PATH, so `program` must be a path. It returns without waiting
    // for the program to end, and the caller has to pass the pid to Wait.
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    // Blocks until that child ends and also reaps it, so a pid can be waited for only once.
    waitpid(pid, &status, 0);
    return ExitStatus(status);
}

struct Result {
    int Status;
    std::string Output;
};

class SweepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run side by side in separate processes
        // apart. Leftovers of an earlier process with the same id are cleared first.
        root_ = fs::temp_directory_path() /
                ("ambrel2-sweep-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    Result Sweep(const std::vector<std::string>& args) {
        const fs::path log = root_ / "sweep.log";
        // Start truncates the log, so Output holds the words of this call alone. The program must
        // have ended before the log is read, hence the Wait.
        const int status = Wait(Start(AMBREL_SWEEP_PATH, args, log));
        return {status, ReadFile(log)};
    }

    fs::path root_;
};

// The summary without its wall-time column, which no two sweeps share.
std::string WithoutWallTime(const std::string& csv) {
    // Cuts at the last comma of a line, header included: "0003,7,12.5" becomes "0003,7". It works
    // only while the wall time stays the last column.
    std::istringstream in(csv);
    std::string out, line;
    while (std::getline(in, line)) out += line.substr(0, line.rfind(',')) + "\n";
    return out;
}

// Two mutation values times two seeds make four runs, 0000 to 0003, with the seed changing
// fastest: 0002 has 0,03 with seed 11 and 0003 has 0,03 with seed 12. Values are parted by colons
// because the comma is their decimal sign. One test replaces the --vary value by its position, 5,
// so new words belong after it.
std::vector<std::string> BootSweep(const fs::path& out, const std::string& frames) {
    return {"--out",    out.string(), "--seeds",
            "11-12",    "--vary",     "eMutationValue=0,01:0,03",
            "--preset", "boot",       "--place",
            "left",     "100",        "100",
            "--run",    frames,       "--clock-ms-per-frame",
            "20"};
}

TEST_F(SweepTest, ARunWritesWhatTheRunnerWritesAlone) {
    AMBREL_NEEDS_QT();
    const fs::path out = root_ / "sweep";
    // A picture of the user's own, chosen after the preset, travels with the sweep.
    const fs::path picture = root_ / "my fields.bmp";
    fs::copy(AMBREL_SOURCE_DIR "/assets/path.bmp", picture);
    std::vector<std::string> args = BootSweep(out, "1500");
    // Placed before --run, the picture is in force when the run starts, and after --preset the
    // preset does not replace it.
    args.insert(std::find(args.begin(), args.end(), "--run"), {"--bg", picture.string()});
    args.insert(args.end(), {"--jobs", "2", "--threads", "3"});
    const Result r = Sweep(args);
    ASSERT_EQ(r.Status, 0) << r.Output;

    const fs::path run = out / "runs" / "0003";
    const auto params = nlohmann::json::parse(ReadFile(run / "params.json"));
    EXPECT_EQ(params["Axes"]["eMutationValue"], "0,03");
    EXPECT_EQ(params["Axes"]["eRandomSeed"], "12");
    EXPECT_EQ(params["Threads"], 3);

    // The link is relative: two levels up from runs/0003 is the sweep folder, so it still resolves
    // after the whole folder is moved.
    EXPECT_EQ(fs::read_symlink(run / "bg-1-my fields.bmp"),
              fs::path("../../pictures/bg-1-my fields.bmp"));
    // With the user's original gone, the run by hand below can only succeed if the recorded
    // arguments do not point to it.
    fs::remove(picture);

    // The same run by hand: the recorded arguments in a folder of its own with
    // the pictures, and no --threads.
    const fs::path alone = root_ / "alone";
    fs::create_directories(alone);
    for (const auto& entry : fs::directory_iterator(AMBREL_SOURCE_DIR "/assets"))
        if (entry.path().extension() == ".bmp") fs::copy(entry.path(), alone);
    fs::copy(AMBREL_SOURCE_DIR "/assets/path.bmp", alone / "bg-1-my fields.bmp");
    std::vector<std::string> simArgs;
    const auto recorded = params["Args"].get<std::vector<std::string>>();
    // Turns the recorded arguments into those for `alone`. --threads goes together with its value,
    // the run folder itself becomes `alone`, and a path inside it keeps its tail: <run>/stats.csv
    // becomes <alone>/stats.csv. The slash in the prefix keeps a folder whose name merely starts
    // the same from matching.
    for (size_t i = 0; i < recorded.size(); ++i) {
        if (recorded[i] == "--threads") {
            ++i;
            continue;
        }
        std::string arg = recorded[i];
        if (arg == run.string()) arg = alone.string();
        if (arg.starts_with(run.string() + "/"))
            arg = (alone / arg.substr(run.string().size() + 1)).string();
        simArgs.push_back(arg);
    }
    ASSERT_EQ(Wait(Start(AMBREL_SIM_PATH, simArgs, root_ / "sim.log", alone)), 0)
        << ReadFile(root_ / "sim.log");
    for (const char* file : {"Ambrel2.dna", "stats.csv", "dump.json"}) {
        SCOPED_TRACE(file);
        const std::string expected = ReadFile(alone / file);
        // Two empty files would compare equal, so the expected one must hold something first.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(ReadFile(run / file), expected);
    }

    // Its row in the summary holds the dump's numbers; the axes are quoted where
    // they hold the decimal comma.
    const auto dump = nlohmann::json::parse(ReadFile(alone / "dump.json"));
    std::istringstream summary(ReadFile(out / "summary.csv"));
    std::string header, line, row;
    std::getline(summary, header);
    EXPECT_EQ(header,
              "Run,eMutationValue,eRandomSeed,GreenCount,BlueCount,BlueTotal,BestFF,GenVersion,"
              "Iteration,WallSeconds");
    int rows = 0;
    while (std::getline(summary, line)) {
        ++rows;
        if (line.starts_with("0003,")) row = line;
    }
    EXPECT_EQ(rows, 4);
    // to_chars writes no terminator. The zeroed buffer with its last byte held back supplies it.
    char bestFF[32] = {};
    // Read as float so that the shortest digits match: 0.1f prints as 0.1, but widened to double
    // it would print as 0.10000000149011612.
    std::to_chars(bestFF, bestFF + sizeof bestFF - 1, dump["BestFF"].get<float>());
    const std::string expectedRow = "0003,\"0,03\",12," + std::to_string(dump["Greens"].size()) +
                                    "," + std::to_string(dump["BlueCount"].get<int>()) + "," +
                                    std::to_string(dump["BlueTotal"].get<int>()) + "," + bestFF +
                                    "," + std::to_string(dump["GenVersion"].get<int>()) + "," +
                                    std::to_string(dump["Iteration"].get<int>()) + ",";
    // Only the part before the wall time can be foretold, so the row is compared up to the comma
    // in front of it.
    EXPECT_EQ(row.substr(0, expectedRow.size()), expectedRow);
}

TEST_F(SweepTest, AKilledSweepRestartedEndsAsAnUninterruptedOne) {
    const fs::path whole = root_ / "whole";
    const fs::path killed = root_ / "killed";
    // Both sweeps get the same arguments apart from the folder, so their results can be compared.
    // Eight runs, two at a time, leave work undone when the first one finishes.
    auto args = [](const fs::path& out) {
        return std::vector<std::string>{
            "--out", out.string(),           "--seeds", "1-8",    "--preset", "boot", "--run",
            "12000", "--clock-ms-per-frame", "20",      "--jobs", "2"};
    };
    const pid_t reference = Start(AMBREL_SWEEP_PATH, args(whole), root_ / "whole.log");
    const pid_t victim = Start(AMBREL_SWEEP_PATH, args(killed), root_ / "killed.log");

    // Counts the done markers. The "000" prefix gives the four-digit names only for run numbers
    // below 10.
    auto finished = [&] {
        int n = 0;
        for (int run = 0; run < 8; ++run)
            n += fs::exists(killed / "runs" / ("000" + std::to_string(run)) / "done.json");
        return n;
    };
    // Polling every 5 ms lets the kill follow soon after the first finished run. The deadline
    // stops the wait when none ever finishes, and the check for at least one then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (finished() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(kill(victim, SIGKILL), 0);
    Wait(victim);
    // Counted again after the kill, since more runs may have finished between the last poll and
    // the sweep's death. At least one and fewer than eight are needed for the restart to have both
    // something to keep and something to do.
    const int atKill = finished();
    ASSERT_GE(atKill, 1);
    ASSERT_LT(atKill, 8) << "the sweep ended before it could be killed";
    // Its runs die with it: nothing finishes after the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(finished(), atKill);
    // The summary belongs to the end of a sweep, so one cut short must not have it.
    EXPECT_FALSE(fs::exists(killed / "summary.csv"));

    const Result restarted = Sweep(args(killed));
    ASSERT_EQ(restarted.Status, 0) << restarted.Output;
    ASSERT_EQ(Wait(reference), 0) << ReadFile(root_ / "whole.log");
    EXPECT_EQ(WithoutWallTime(ReadFile(killed / "summary.csv")),
              WithoutWallTime(ReadFile(whole / "summary.csv")));
    EXPECT_EQ(ReadFile(killed / "best.dna"), ReadFile(whole / "best.dna"));
    EXPECT_EQ(ReadFile(killed / "best.dna").size(), 8560u);
}

TEST_F(SweepTest, AFolderKeepsItsSweepAndCollectRebuildsTheSummary) {
    const fs::path out = root_ / "sweep";
    ASSERT_EQ(Sweep(BootSweep(out, "800")).Status, 0);
    const std::string definition = ReadFile(out / "sweep.json");
    const std::string summary = ReadFile(out / "summary.csv");
    // A run done again would write its marker again, so an unchanged time shows that the finished
    // run was left alone.
    const auto doneTime = fs::last_write_time(out / "runs" / "0001" / "done.json");

    // The same sweep again, or the folder alone: nothing runs again.
    for (const auto& again :
         {BootSweep(out, "800"), std::vector<std::string>{"--out", out.string()}}) {
        const Result r = Sweep(again);
        EXPECT_EQ(r.Status, 0) << r.Output;
        EXPECT_EQ(fs::last_write_time(out / "runs" / "0001" / "done.json"), doneTime);
        EXPECT_EQ(WithoutWallTime(ReadFile(out / "summary.csv")), WithoutWallTime(summary));
    }

    // Any change of the definition is refused and changes nothing.
    for (const auto& changed : {BootSweep(out, "801"), [&] {
                                    auto args = BootSweep(out, "800");
                                    // Index 5 is the --vary value in BootSweep's list. Only the
                                    // second mutation value changes, while the number of runs
                                    // stays four.
                                    args[5] = "eMutationValue=0,01:0,02";
                                    return args;
                                }()}) {
        const Result r = Sweep(changed);
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Output.find("holds a different sweep"), std::string::npos) << r.Output;
        EXPECT_EQ(ReadFile(out / "sweep.json"), definition);
    }

    // --collect rebuilds both files; an unfinished run is named and left out.
    fs::remove(out / "summary.csv");
    fs::remove(out / "best.dna");
    ASSERT_EQ(Sweep({"--out", out.string(), "--collect"}).Status, 0);
    // Compared whole, wall time included: --collect has to take the times from the finished runs
    // instead of measuring anew.
    EXPECT_EQ(ReadFile(out / "summary.csv"), summary);
    std::istringstream rows(summary);
    std::string line, bestRun;
    double bestFF = -1;
    std::getline(rows, line);
    // Finds the best run from the summary alone. A quote flips `quoted`, and a comma splits only
    // outside quotes, so 0003,"0,03",12 yields 0003, then 0,03 as one field. The last column is
    // never stored, for no comma follows it, but only fields 0 and 6 are used.
    while (std::getline(rows, line)) {
        // Run,"mutation",seed,green,blue,total,BestFF,...
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                fields.push_back(field), field.clear();
            else
                field += c;
        }
        // The strict comparison keeps the earliest run on a tie, and best.dna has to follow the
        // same rule.
        if (std::stod(fields[6]) > bestFF) bestFF = std::stod(fields[6]), bestRun = fields[0];
    }
    EXPECT_EQ(ReadFile(out / "best.dna"), ReadFile(out / "runs" / bestRun / "Ambrel2.dna"));

    // The folder keeps its meaning when it moves (as it does from a cluster).
    const fs::path moved = root_ / "moved";
    fs::rename(out, moved);
    ASSERT_EQ(Sweep({"--out", moved.string(), "--collect"}).Status, 0);
    EXPECT_EQ(ReadFile(moved / "summary.csv"), summary);
    // Moved back because the checks below use the folder under its first name.
    fs::rename(moved, out);

    // Removing the marker alone makes the run count as unfinished, even though its other files are
    // still there.
    fs::remove(out / "runs" / "0002" / "done.json");
    const Result partial = Sweep({"--out", out.string(), "--collect"});
    EXPECT_EQ(partial.Status, 1);
    EXPECT_NE(partial.Output.find("not finished (1 of 4 runs): 0002"), std::string::npos)
        << partial.Output;
    // The leading line break ties the search to the start of a row, so the same digits in another
    // column do not match.
    EXPECT_EQ(ReadFile(out / "summary.csv").find("\n0002,"), std::string::npos);
}

TEST_F(SweepTest, AFailedRunIsReportedAndTriedAgain) {
    const fs::path out = root_ / "sweep";
    // The sweep itself accepts "maybe" and only the runner refuses it. Run 0000 with "on"
    // therefore succeeds next to the failing 0001, and the sweep as a whole ends with status 1.
    const std::vector<std::string> args = {
        "--out", out.string(),           "--vary", "cbDNA=on:maybe", "--run",
        "50",    "--clock-ms-per-frame", "20"};
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Result r = Sweep(args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Output.find("run 0001 failed"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find("--set cbDNA: expected on or off, got 'maybe'"), std::string::npos)
            << r.Output;
        EXPECT_NE(r.Output.find("not finished (1 of 2 runs): 0001"), std::string::npos) << r.Output;
        EXPECT_TRUE(fs::exists(out / "runs" / "0000" / "done.json"));
        EXPECT_FALSE(fs::exists(out / "runs" / "0001" / "done.json"));
        // The next attempt must write the message anew.
        fs::remove(out / "runs" / "0001" / "log.txt");
    }
}

TEST_F(SweepTest, EmittedCommandsRunUnderAShellWhateverTheFolderIsCalled) {
    // An unquoted apostrophe, space or dollar sign would change the meaning of a shell line, so
    // the emitted commands work only if the path is quoted properly.
    const fs::path out = root_ / "it's a $weep";
    std::vector<std::string> args = BootSweep(out, "300");
    args.insert(args.end(), {"--emit", "commands"});
    ASSERT_EQ(Sweep(args).Status, 0);
    // --emit writes the commands without carrying out the runs.
    EXPECT_FALSE(fs::exists(out / "runs" / "0000" / "done.json"));

    std::istringstream commands(ReadFile(out / "commands.txt"));
    std::string line;
    int count = 0;
    while (std::getline(commands, line)) {
        ++count;
        // A line goes to a shell of its own, so it must be complete by itself and not lean on the
        // lines before it.
        ASSERT_EQ(Wait(Start("/bin/sh", {"-c", line}, root_ / "task.log")), 0) << line;
    }
    EXPECT_EQ(count, 4);
    // A collect with an unfinished run ends with status 1, so 0 here shows that the four commands
    // completed their runs.
    ASSERT_EQ(Sweep({"--out", out.string(), "--collect"}).Status, 0);

    // The last word is still the value of --emit, so this must come before --jobs is appended.
    args.back() = "slurm";
    args.insert(args.end(), {"--jobs", "3"});
    ASSERT_EQ(Sweep(args).Status, 0);
    const std::string script = ReadFile(out / "sweep.sbatch");
    // Four runs give the array 0-3, and --jobs 3 becomes the %3 that lets Slurm run at most three
    // at once.
    EXPECT_NE(script.find("\n#SBATCH --array=0-3%3\n"), std::string::npos) << script;
    EXPECT_NE(script.find(" --task \"$SLURM_ARRAY_TASK_ID\""), std::string::npos) << script;
    // Slurm would read a folder name with a space as two words: its default log place is kept.
    EXPECT_EQ(script.find("--output"), std::string::npos) << script;
}

TEST_F(SweepTest, WrongCommandLinesAreRefusedBeforeAnythingRuns) {
    const std::string out = (root_ / "sweep").string();
    // The cases share one folder name. That works because a refused command line must not create
    // the folder, which is checked after each case; the --task case even relies on its absence.
    const struct {
        std::vector<std::string> Args;
        const char* Message;
    } cases[] = {
        {{"--seeds", "1-3", "--run", "5"}, "--out DIR is needed"},
        {{"--out", out, "--seeds", "5-1", "--run", "5"}, "--seeds: '5-1'"},
        {{"--out", out, "--seeds", "1,x", "--run", "5"}, "--seeds: 'x'"},
        {{"--out", out, "--vary", "eNoSuch=1:2", "--run", "5"}, "unknown control 'eNoSuch'"},
        {{"--out", out, "--vary", "eGreenAdd", "--run", "5"}, "expected CONTROL=VALUE"},
        {{"--out", out, "--seeds", "1-2", "--vary", "eRandomSeed=3:4", "--run", "5"},
         "varied twice"},
        {{"--out", out, "--workdir", "x", "--run", "5"}, "--workdir: the sweep chooses it"},
        {{"--out", out, "--dump", "d.json", "--run", "5"}, "--dump: the sweep chooses it"},
        {{"--out", out, "--run", "five"}, "'five' is not an integer"},
        {{"--out", out, "--bg", "no such.bmp", "--run", "5"}, "is not a picture file"},
        {{"--out", out, "--run", "5", "--background", "bg.bmp"}, "'bg.bmp' is taken"},
        {{"--out", out, "--run", "5", "--records", "./stats.csv"}, "'stats.csv' is taken"},
        {{"--out", out, "--run", "5", "--field", "/tmp/f.png"}, "would be written by every run"},
        {{"--out", out, "--preset", "nosuch"}, "unknown preset 'nosuch'"},
        {{"--out", out, "--emit", "pbs", "--run", "5"}, "neither slurm nor commands"},
        {{"--out", out, "--jobs", "0", "--run", "5"}, "--jobs: '0'"},
        {{"--out", out, "--task", "0"}, "holds no sweep"},
        {{"--out", out, "--collect", "--run", "5"}, "give no actions or axes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        const Result r = Sweep(c.Args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Output.find(c.Message), std::string::npos) << r.Output;
        EXPECT_FALSE(fs::exists(out));
    }
    // A run number outside the stored sweep.
    ASSERT_EQ(Sweep({"--out", out, "--seeds", "1-2", "--run", "3", "--emit", "commands"}).Status,
              0);
    const Result r = Sweep({"--out", out, "--task", "2"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Output.find("the sweep has runs 0 to 1"), std::string::npos) << r.Output;
}

TEST(SweepDefinition, AxesAreSetAfterThePresetAndBeforeTheFirstRun) {
    Definition def;
    def.Axes = {Axis{"eGreenAdd", {"1,0", "2,0", "3,0"}}, Axis{"eRandomSeed", {"7", "8"}}};
    def.Actions = {"--preset", "boot", "--run", "10", "--run", "5"};
    ASSERT_EQ(def.RunCount(), 6);
    // The last axis changes fastest: for run 3 with two seeds, 3 / 2 = 1 picks "2,0" and 3 % 2 = 1
    // picks "8". The settings go in once, before the first --run, and the second --run follows
    // untouched.
    EXPECT_EQ(
        sweep::RunnerArgs(def, 3, "/r", 2),
        (std::vector<std::string>{"--workdir", "/r", "--threads", "2", "--preset", "boot", "--set",
                                  "eGreenAdd=2,0", "--set", "eRandomSeed=8", "--run", "10", "--run",
                                  "5", "--stats", "/r/stats.csv", "--dump", "/r/dump.json"}));
    def.Actions = {"--preset", "boot"};
    def.Axes.pop_back();
    // Without a --run the settings follow the last action. One axis of three values is left, so
    // run 2 takes "3,0".
    EXPECT_EQ(sweep::RunnerArgs(def, 2, "/r", 1),
              (std::vector<std::string>{"--workdir", "/r", "--threads", "1", "--preset", "boot",
                                        "--set", "eGreenAdd=3,0", "--stats", "/r/stats.csv",
                                        "--dump", "/r/dump.json"}));
    // Ranges include both ends, and the order given is kept, not sorted, since it decides the run
    // numbers.
    EXPECT_EQ(sweep::ParseSeeds("3,5-7,0"), (std::vector<std::string>{"3", "5", "6", "7", "0"}));
    EXPECT_EQ(sweep::ParseVary("cbWidth=128:256").Values, (std::vector<std::string>{"128", "256"}));
    EXPECT_EQ(sweep::FromJson(sweep::ToJson(def)), def);
}

TEST(SweepDefinition, ShellWordsSurviveQuoting) {
    for (const std::string word :
         {"plain/path-1.5", "with space", "it's", "$HOME", "a\"b", "", "*"}) {
        SCOPED_TRACE(word);
        // printf %s prints its argument as it is and adds no line break, so what comes back must
        // equal the word byte for byte if the shell saw it as one argument.
        const std::string command = "printf %s " + sweep::ShellQuote(word);
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[256] = {};
        const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
        pclose(pipe);
        EXPECT_EQ(std::string(buffer, n), word);
    }
}

}  // namespace
}  // namespace ambrel::testing
#endif
