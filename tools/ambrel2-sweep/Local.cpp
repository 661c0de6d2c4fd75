/*
 * Runs a sweep on this machine by starting this program once per unfinished run, with at most the
 * given number of processes alive. A single loop fills free slots, refreshes the progress line and
 * collects ended children without blocking. Parent and child share only the sweep folder: the
 * child reads its definition there, and its done file tells the parent that the run succeeded. An
 * interrupted sweep can therefore be continued by calling this again.
 */
#include "Local.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

extern char** environ;

namespace ambrel::sweep {
namespace {

using Clock = std::chrono::steady_clock;

// Starts `program --out DIR --task K --threads T --parent PID` without a shell,
// its output going to the run's log.
pid_t StartTask(const fs::path& program, const SweepFolder& folder, const fs::path& runDir,
                int64_t run, int threads) {
    // The folder must exist before the spawn, which opens the log inside it.
    fs::create_directories(runDir);
    const std::string log = (runDir / kLogFile).string();
    std::vector<std::string> words = {
        program.string(),        "--out",     folder.Root.string(),    "--task",
        std::to_string(run),     "--threads", std::to_string(threads), "--parent",
        std::to_string(getpid())};
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay unchanged until the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Truncating drops the log of an earlier attempt. Descriptor 2 is then duplicated from 1, so
    // both streams share one file offset and do not overwrite each other.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly instead of setting errno.
    if (error != 0)
        throw SweepFailure("cannot start '" + program.string() + "': " + std::strerror(error));
    return pid;
}

// Shows the two largest units: 3725 seconds give 1h02m, 125 give 2m05s, 42 give 42s.
std::string Duration(double seconds) {
    const long long s = std::llround(seconds);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lldh%02lldm", s / 3600, s / 60 % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%lldm%02llds", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%llds", s);
    return text;
}

class ProgressLine {
  public:
    ProgressLine(int64_t total, int64_t finishedBefore)
        : total_(total), done_(finishedBefore), start_(Clock::now()), tty_(isatty(2)) {}

    // Called for successful runs only, so failed ones never enter the done count or the estimate.
    // Without a terminal, each such run prints a line of its own.
    void RunEnded(int64_t running) {
        running_ = running;
        ++done_;
        ++doneHere_;
        if (!tty_) Show(true);
    }
    void Tick(int64_t running) {
        running_ = running;
        if (tty_ && Clock::now() - shown_ > std::chrono::milliseconds(500)) Show(false);
    }
    void End() {
        if (tty_) Show(false), std::fputc('\n', stderr);
    }

  private:
    void Show(bool ownLine) {
        shown_ = Clock::now();
        std::string left = "time left unknown";
        // The pace comes only from runs done in this session, as earlier ones took none of its
        // time: 4 runs in 60 seconds with 10 still to do give 60 / 4 * 10 = 150, "about 2m30s
        // left".
        if (doneHere_ > 0) {
            const double elapsed = std::chrono::duration<double>(shown_ - start_).count();
            left =
                "about " + Duration(elapsed / double(doneHere_) * double(total_ - done_)) + " left";
        }
        // On a terminal the carriage return rewrites the same line, and the escape code erases
        // what a longer previous text left behind.
        std::fprintf(stderr, "%ssweep: %lld/%lld runs done, %lld running, %s%s",
                     ownLine ? "" : "\r", static_cast<long long>(done_),
                     static_cast<long long>(total_), static_cast<long long>(running_), left.c_str(),
                     ownLine ? "\n" : "\x1b[K");
        std::fflush(stderr);
    }

    int64_t total_, done_, doneHere_ = 0, running_ = 0;
    Clock::time_point start_, shown_{};
    bool tty_;
};

}  // namespace

int UsableCores() {
    cpu_set_t set;
    // The affinity mask respects limits such as taskset, which a plain processor count may miss.
    // The fallback can report 0, hence the minimum of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

std::vector<int64_t> RunLocally(const fs::path& program, const SweepFolder& folder,
                                const Definition& def, int jobs, int threads) {
    std::deque<int64_t> pending;
    // Runs with a done file are left out, so only unfinished or failed ones start again.
    for (int64_t run = 0; run < def.RunCount(); ++run)
        if (!IsFinished(folder.Run(run, def.RunCount()))) pending.push_back(run);
    ProgressLine progress(def.RunCount(), def.RunCount() - int64_t(pending.size()));
    std::map<pid_t, int64_t> running;
    std::vector<int64_t> failed;
    while (!pending.empty() || !running.empty()) {
        while (!pending.empty() && int(running.size()) < jobs) {
            const int64_t run = pending.front();
            pending.pop_front();
            running[StartTask(program, folder, folder.Run(run, def.RunCount()), run, threads)] =
                run;
        }
        progress.Tick(int64_t(running.size()));
        int status = 0;
        // WNOHANG returns 0 while no child has ended; the loop then sleeps 50 ms, so a free slot
        // is refilled with little delay.
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        const int64_t run = it->second;
        running.erase(it);
        // The done file decides, not the exit status: a child that ends without it has failed,
        // whatever it returned.
        if (IsFinished(folder.Run(run, def.RunCount())))
            progress.RunEnded(int64_t(running.size()));
        else
            failed.push_back(run);
    }
    progress.End();
    // Runs fail in the order they end; sorting puts the report in run order.
    std::sort(failed.begin(), failed.end());
    return failed;
}

}  // namespace ambrel::sweep
