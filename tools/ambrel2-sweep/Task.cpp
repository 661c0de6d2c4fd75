/*
 * Takes one numbered run from its index to a marker that says it is finished. RunTask locks the
 * run's folder before it checks for earlier work, and only then empties the folder, links the
 * pictures, writes the parameters and starts the simulator in this process. The marker is written
 * last, so an interrupted attempt leaves none behind and is started over. ReadDone turns the
 * marker back into a RunResult.
 */
#include "Task.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "Runner.h"

namespace ambrel::sweep {
namespace {

// Holds a run's lock for as long as it lives; a second process on the same run
// (a restarted sweep beside a leftover one, a requeued array task) waits here.
class RunLock {
  public:
    explicit RunLock(const fs::path& path) {
        // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would
        // hold the lock beyond this process.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw SweepFailure("cannot open '" + path.string() + "': " + std::strerror(errno));
        // The call blocks until the lock is free; a signal can end the wait early with EINTR, so
        // it is tried again.
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) throw SweepFailure("cannot lock '" + path.string() + "'");
    }
    ~RunLock() { ::close(fd_); }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

  private:
    int fd_ = -1;
};

// What an interrupted attempt left behind would change the run: a half-bred
// gene file is loaded at start-up. Only the lock and the log stay.
void ClearLeftovers(const fs::path& runDir) {
    // Names are gathered first because deleting entries during the walk could disturb the
    // iterator.
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(runDir)) {
        const std::string name = entry.path().filename().string();
        // Deleting the lock file would let another process create and lock a new one while this
        // process still holds the old.
        if (name != kLockFile && name != kLogFile) leftovers.push_back(entry.path());
    }
    // remove_all does not follow symbolic links, so the linked pictures themselves survive.
    for (const fs::path& path : leftovers) fs::remove_all(path);
}

void LinkPictures(const SweepFolder& folder, const fs::path& runDir) {
    for (const auto& entry : fs::directory_iterator(folder.Pictures())) {
        const fs::path link = runDir / entry.path().filename();
        std::error_code ec;
        // The target is relative to the link's own folder, not to the current one.
        fs::create_symlink(fs::path("..") / ".." / "pictures" / entry.path().filename(), link, ec);
        if (ec) fs::copy_file(entry.path(), link, fs::copy_options::overwrite_existing);
    }
}

void WriteParameters(const fs::path& runDir, const Definition& def, int64_t run, int threads,
                     const std::vector<std::string>& args) {
    nlohmann::ordered_json params;
    params["Run"] = run;
    params["Axes"] = nlohmann::ordered_json::object();
    for (const auto& [control, value] : def.RunValues(run)) params["Axes"][control] = value;
    params["Threads"] = threads;
    params["Args"] = args;
    WriteFileAtomically(runDir / "params.json", params.dump(2) + "\n");
}

}  // namespace

int RunTask(const SweepFolder& folder, const Definition& def, int64_t run, int threads) {
    if (run < 0 || run >= def.RunCount())
        throw SweepError("--task " + std::to_string(run) + ": the sweep has runs 0 to " +
                         std::to_string(def.RunCount() - 1));
    // Made absolute because the working directory changes below, while the marker is still written
    // through this path.
    const fs::path runDir = fs::absolute(folder.Run(run, def.RunCount()));
    fs::create_directories(runDir);
    RunLock lock(runDir / kLockFile);
    if (IsFinished(runDir)) return 0;
    ClearLeftovers(runDir);
    LinkPictures(folder, runDir);
    const std::vector<std::string> args = RunnerArgs(def, run, runDir.string(), threads);
    WriteParameters(runDir, def, run, threads, args);

    // Relative output names of the actions land in the run's folder.
    fs::current_path(runDir);
    const auto start = std::chrono::steady_clock::now();
    const int status = sim::RunSimulator(args, sim::BuiltToolkit());
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    // Any other status leaves no marker, so the next attempt clears the folder and runs again.
    if (status != 0 && status != 3) return status;
    nlohmann::ordered_json done;
    done["Status"] = status;
    done["WallSeconds"] = wall.count();
    WriteFileAtomically(runDir / kDoneFile, done.dump(2) + "\n");
    return status;
}

std::optional<RunResult> ReadDone(const fs::path& runDir) {
    const auto text = ReadFile(runDir / kDoneFile);
    if (!text) return std::nullopt;
    // With exceptions off, malformed text gives a discarded value, reported as no result.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    RunResult result;
    result.Status = json.value("Status", 0);
    result.WallSeconds = json.value("WallSeconds", 0.0);
    return result;
}

}  // namespace ambrel::sweep
