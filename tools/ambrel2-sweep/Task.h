#pragma once
#include <cstdint>
#include <optional>

#include "Folder.h"

namespace ambrel::sweep {

// Runs one run of the sweep in this process, unless it is finished already.
// Another process working on the same run is waited for. Returns the runner's
// exit status (3, a message box under --strict, still counts as finished).
int RunTask(const SweepFolder& folder, const Definition& def, int64_t run, int threads);

// Where a run's files live and how it went, as its marker tells.
struct RunResult {
    int Status = 0;
    double WallSeconds = 0;
};
std::optional<RunResult> ReadDone(const fs::path& runDir);

}  // namespace ambrel::sweep
