// Many runs of the runner: one folder each, on local processes or as the tasks
// of a cluster's job array, and a summary of them all.
#include "Sweep.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <optional>

#include "CommandLine.h"
#include "Emit.h"
#include "Folder.h"
#include "Local.h"
#include "Summary.h"
#include "Task.h"

namespace ambrel::sweep {
namespace {

const char* const kUsage =
    "usage: ambrel2-sweep --out DIR [--seeds LIST] [--vary CONTROL=V1:V2...]... [--jobs N]\n"
    "                     [--threads N] [--pictures DIR] [--emit slurm|commands] "
    "RUNNER-ACTIONS...\n"
    "       ambrel2-sweep --out DIR [--jobs N]          continue the sweep stored in DIR\n"
    "       ambrel2-sweep --out DIR --task K [--threads N]   run one run (K from 0)\n"
    "       ambrel2-sweep --out DIR --collect           rebuild summary.csv and best.dna\n"
    "  --seeds LIST     values of eRandomSeed: 1-32 or 1,5,9-12 (the fastest-varying axis)\n"
    "  --vary C=V1:V2   values of control C, each set with --set C=V before the first --run\n"
    "  --jobs N         local processes (default: the cores); with --emit slurm the array's\n"
    "                   limit of tasks running at once\n"
    "  --threads N      the runner's threads in each run (default: cores / jobs, at most 8;\n"
    "                   1 for emitted tasks)\n"
    "  --pictures DIR   where the shipped pictures are (default: the installed data folder)\n"
    "  --emit slurm     write DIR/sweep.sbatch, a job array with one task per run\n"
    "  --emit commands  write DIR/commands.txt, one command per run (for GNU Parallel)\n"
    "RUNNER-ACTIONS are ambrel2-sim's actions and --clock-ms-per-frame, e.g.\n"
    "  --preset boot --run 100000 --clock-ms-per-frame 20\n"
    "Each run's folder DIR/runs/NNNN holds params.json, the gene file, stats.csv, dump.json.\n";

// The command line after parsing. Def holds only the axes and actions given there, and
// HasDefinition tells a new or repeated definition from a request to use the stored one. The
// optional members keep "not given" apart from any value, because their defaults depend on the
// mode.
struct SweepCommand {
    bool Help = false;
    fs::path Out;
    Definition Def;
    bool HasDefinition = false;
    std::optional<int> Jobs, Threads;
    std::optional<int64_t> Task;
    std::optional<pid_t> Parent;
    bool CollectOnly = false;
    std::string Emit;
    std::optional<fs::path> Pictures;
};

// Accepts the text only if all of it is a number within min and max: "12x", "+5", " 7" and the
// empty text are refused. Overflow of 64 bits shows in ec, so it is refused as well.
int64_t Integer(const std::string& option, const std::string& text, int64_t min, int64_t max) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
        throw SweepError(option + ": '" + text + "' is not a whole number from " +
                         std::to_string(min) + " to " + std::to_string(max));
    return value;
}

// These words are stopped in the parser because the runner's command line of each run is put
// together by the sweep.
bool IsRefusedRunnerOption(const std::string& option) {
    return option == "--workdir" || option == "--stats" || option == "--dump" ||
           option == "--progress";
}

// Input files of the runner's actions, named for wherever the run executes.
bool IsInputFileOption(const std::string& option) {
    return option == "--bg" || option == "--load-world" || option == "--replay";
}

// Splits the words into the sweep's own options and the runner's actions. It checks each option's
// form and which modes exclude each other, but touches no file; the runner's syntax is left to
// CheckDefinition.
SweepCommand ParseSweepCommand(const std::vector<std::string>& args) {
    SweepCommand cmd;
    // Held back until the loop ends, so that the seeds become the last and fastest-varying axis
    // wherever --seeds stands.
    std::optional<Axis> seeds;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Takes the next word and advances i past it, so the loop does not see it as an option. It
        // must be called once at most per option.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw SweepError(option + " needs a value");
            return args[++i];
        };
        if (option == "--help" || option == "-h") {
            cmd.Help = true;
        } else if (option == "--out") {
            if (!cmd.Out.empty()) throw SweepError("--out given twice");
            const std::string& dir = value();
            if (dir.empty()) throw SweepError("--out needs a folder");
            // Spawned and emitted tasks get this path and may start in another working folder, so
            // it must be absolute.
            cmd.Out = fs::absolute(dir).lexically_normal();
            // A trailing slash leaves an empty file name: /data/s/ is cut to /data/s, and both
            // spellings give the same folder text. The root folder is its own parent and stays as
            // it is.
            if (!cmd.Out.has_filename() && cmd.Out.has_parent_path())
                cmd.Out = cmd.Out.parent_path();
        } else if (option == "--seeds") {
            if (seeds) throw SweepError("--seeds given twice");
            seeds = Axis{"eRandomSeed", ParseSeeds(value())};
        } else if (option == "--vary") {
            cmd.Def.Axes.push_back(ParseVary(value()));
        } else if (option == "--jobs") {
            cmd.Jobs = int(Integer(option, value(), 1, 4096));
        } else if (option == "--threads") {
            cmd.Threads = int(Integer(option, value(), 1, ambrel::sim::kMaxThreads));
        } else if (option == "--task") {
            // Only the general limit can be checked here, since the stored sweep and its run count
            // are not loaded yet.
            cmd.Task = Integer(option, value(), 0, kMaxRuns - 1);
        } else if (option == "--parent") {
            // Added by StartTask for local runs and absent from the usage text; RunOneTask
            // compares it with the real parent.
            cmd.Parent = pid_t(Integer(option, value(), 1, 1 << 30));
        } else if (option == "--collect") {
            cmd.CollectOnly = true;
        } else if (option == "--emit") {
            cmd.Emit = value();
            if (cmd.Emit != "slurm" && cmd.Emit != "commands")
                throw SweepError("--emit: '" + cmd.Emit + "' is neither slurm nor commands");
        } else if (option == "--pictures") {
            cmd.Pictures = fs::absolute(value());
        } else if (IsRefusedRunnerOption(option)) {
            throw SweepError(option + ": the sweep chooses it for each run");
        } else if (IsInputFileOption(option)) {
            cmd.Def.Actions.push_back(option);
            // The path becomes part of the definition. Made absolute, it still compares equal when
            // the same sweep is repeated from another working folder, and the runs find the file
            // from their own folders.
            cmd.Def.Actions.push_back(fs::absolute(value()).lexically_normal().string());
        } else {
            // Other words pass through one by one, options and values alike: --run 1000 becomes
            // two actions. A mistyped sweep option therefore lands here too.
            cmd.Def.Actions.push_back(option);
        }
    }
    if (seeds) cmd.Def.Axes.push_back(*seeds);
    cmd.HasDefinition = !cmd.Def.Axes.empty() || !cmd.Def.Actions.empty();
    // Help leaves before the checks below, so --help works without --out.
    if (cmd.Help) return cmd;
    if (cmd.Out.empty()) throw SweepError("--out DIR is needed (see --help)");
    // A task or collection with its own definition could disagree with the stored one, so the
    // combination is refused instead of compared.
    if ((cmd.Task || cmd.CollectOnly) && cmd.HasDefinition)
        throw SweepError(
            "--task and --collect use the sweep stored in the folder; give no "
            "actions or axes with them");
    if (cmd.Task && cmd.CollectOnly) throw SweepError("--task and --collect exclude each other");
    return cmd;
}

// For the modes that need an existing sweep: a folder without sweep.json is a usage error here,
// not the start of a new sweep.
Definition StoredDefinition(const SweepFolder& folder) {
    if (auto def = LoadDefinition(folder)) return *def;
    throw SweepError("'" + folder.Root.string() +
                     "' holds no sweep; start one with its actions, e.g. --preset boot --run 1000");
}

std::string RunName(const SweepFolder& folder, const Definition& def, int64_t run) {
    return folder.Run(run, def.RunCount()).filename().string();
}

// The last line the failed run wrote, to show why without opening its log.
std::string LastLogLine(const fs::path& runDir) {
    // A missing log counts as empty, so the failure report still gets printed.
    auto text = ReadFile(runDir / kLogFile).value_or("");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t cut = std::min(text.rfind('\n'), text.rfind('\r'));
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// Prints the outcome and returns the exit status: 0 when every run is in the summary, 1 when some
// are missing. Results go to stdout and the missing runs to stderr.
int ReportCollected(const SweepFolder& folder, const Definition& def, const Collected& c) {
    std::printf("sweep: %lld of %lld runs in %s\n", static_cast<long long>(c.Finished),
                static_cast<long long>(def.RunCount()), folder.Summary().c_str());
    if (c.BestRun >= 0)
        std::printf("sweep: best gene from run %s in %s\n", RunName(folder, def, c.BestRun).c_str(),
                    folder.BestGene().c_str());
    if (c.Missing.empty()) return 0;
    std::string list;
    // Names at most 20 runs: with 25 missing, 20 names and ", ..." are shown, while the count in
    // the message stays 25.
    for (size_t i = 0; i < c.Missing.size() && i < 20; ++i)
        list += (i ? ", " : "") + RunName(folder, def, c.Missing[i]);
    if (c.Missing.size() > 20) list += ", ...";
    std::fprintf(stderr, "ambrel2-sweep: not finished (%zu of %lld runs): %s\n", c.Missing.size(),
                 static_cast<long long>(def.RunCount()), list.c_str());
    return 1;
}

int RunOneTask(const SweepCommand& cmd, const SweepFolder& folder) {
    if (cmd.Parent) {
        // A local run ends with the sweep that started it, even on kill -9.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal only covers a parent that dies after the call above. If it died
        // earlier, this process already has another parent, and it ends here before starting the
        // run.
        if (getppid() != *cmd.Parent) return 1;
    }
    const Definition def = StoredDefinition(folder);
    // One thread unless told otherwise; local runs always get an explicit --threads from
    // StartTask.
    return RunTask(folder, def, *cmd.Task, cmd.Threads.value_or(1));
}

// Writes the script or command list and starts nothing. It covers all runs of the sweep, finished
// ones included.
int Emit(const SweepCommand& cmd, const SweepFolder& folder, const Definition& def,
         const fs::path& program) {
    const int threads = cmd.Threads.value_or(1);
    if (cmd.Emit == "slurm") {
        // Without --jobs the limit is the run count, capped at 1000: 32 runs give 32 and 5000 give
        // 1000. A given --jobs is used as it is.
        const int64_t limit = cmd.Jobs.value_or(int(std::min<int64_t>(def.RunCount(), 1000)));
        WriteFileAtomically(folder.Sbatch(),
                            SlurmScript(program, folder, def.RunCount(), limit, threads));
        std::printf("sweep: wrote %s; submit it with sbatch, then run --collect\n",
                    folder.Sbatch().c_str());
    } else {
        // One command a line: a line break in a name would split a command in two.
        if ((folder.Root.string() + program.string()).find_first_of("\r\n") != std::string::npos)
            throw SweepError(
                "--emit commands: the folder's or the program's name holds a line break");
        WriteFileAtomically(folder.Commands(),
                            CommandList(program, folder, def.RunCount(), threads));
        std::printf(
            "sweep: wrote %s; e.g. parallel --sshloginfile HOSTS < %s, then run --collect\n",
            folder.Commands().c_str(), folder.Commands().c_str());
    }
    return 0;
}

// Runs what is unfinished, reports failures, then rebuilds the summary. With nothing left to run
// it goes straight on to the summary.
int RunAll(const SweepCommand& cmd, const SweepFolder& folder, const Definition& def,
           const fs::path& program) {
    const int cores = UsableCores();
    const int jobs = cmd.Jobs.value_or(cores);
    int64_t pending = 0;
    for (int64_t run = 0; run < def.RunCount(); ++run)
        pending += !IsFinished(folder.Run(run, def.RunCount()));
    // Cores are shared among the processes that can really be busy: with 16 cores and 3 runs left,
    // each gets 16 / 3 = 5 threads, while 40 runs left fill 16 jobs with 1 thread each. The lower
    // bound of 1 prevents a division by zero when nothing is pending.
    const int busy = int(std::clamp<int64_t>(pending, 1, jobs));
    const int threads = cmd.Threads.value_or(std::clamp(cores / busy, 1, 8));
    // Returns once no child is left, so the logs read below are no longer being written by these
    // runs.
    const std::vector<int64_t> failed = RunLocally(program, folder, def, jobs, threads);
    for (int64_t run : failed) {
        const fs::path runDir = folder.Run(run, def.RunCount());
        std::fprintf(stderr, "ambrel2-sweep: run %s failed (%s): %s\n",
                     RunName(folder, def, run).c_str(), (runDir / kLogFile).c_str(),
                     LastLogLine(runDir).c_str());
    }
    // Collects even after failures, so the finished runs still reach the summary. The larger
    // status wins: one failed run is enough for exit status 1.
    return std::max(ReportCollected(folder, def, Collect(folder, def)), failed.empty() ? 0 : 1);
}

// Chooses the mode. Tasks and collection come first because they only read the stored definition;
// the rest creates, checks or loads a definition before emitting or running.
int Dispatch(const SweepCommand& cmd, const fs::path& program) {
    const SweepFolder folder{cmd.Out};
    if (cmd.Task) return RunOneTask(cmd, folder);
    if (cmd.CollectOnly) {
        const Definition def = StoredDefinition(folder);
        return ReportCollected(folder, def, Collect(folder, def));
    }
    Definition def = cmd.Def;
    if (cmd.HasDefinition) {
        const auto stored = LoadDefinition(folder);
        // An existing sweep is checked against its own copies, so repeating its command needs
        // neither --pictures nor an installation. For a new sweep a given folder goes before the
        // search.
        const auto pictures = stored         ? std::optional(folder.Pictures())
                              : cmd.Pictures ? cmd.Pictures
                                             : FindShippedPictures(program);
        // The check precedes CreateOrCheck so that a wrong definition leaves no folder behind.
        // With no pictures found it still runs on an empty list, so definition errors are reported
        // before the missing pictures.
        CheckDefinition(def, pictures ? PictureNames(*pictures) : std::vector<std::string>{});
        CreateOrCheck(folder, def, pictures, program);
    } else {
        def = StoredDefinition(folder);
    }
    // Only a notice: the sweep goes on. It looks at the definition in use, so it also appears when
    // a stored sweep is continued.
    if (std::find(def.Actions.begin(), def.Actions.end(), "--clock-ms-per-frame") ==
        def.Actions.end())
        std::fprintf(stderr,
                     "ambrel2-sweep: without --clock-ms-per-frame the runs follow the real clock "
                     "and do not repeat exactly\n");
    if (!cmd.Emit.empty()) return Emit(cmd, folder, def, program);
    return RunAll(cmd, folder, def, program);
}

}  // namespace

// Turns exceptions into exit statuses: 2 for a wrong command line or definition, 1 for failed file
// access or a task that could not be started. Errors thrown directly by the filesystem library
// belong to neither sweep type and need their own handler.
int RunSweep(const std::vector<std::string>& args, const fs::path& program) {
    try {
        const SweepCommand cmd = ParseSweepCommand(args);
        if (cmd.Help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        return Dispatch(cmd, program);
    } catch (const SweepError& e) {
        std::fprintf(stderr, "ambrel2-sweep: %s\n", e.what());
        return 2;
    } catch (const SweepFailure& e) {
        std::fprintf(stderr, "ambrel2-sweep: %s\n", e.what());
        return 1;
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "ambrel2-sweep: %s\n", e.what());
        return 1;
    }
}

}  // namespace ambrel::sweep
