#pragma once
#include <cstdint>
#include <vector>

#include "Folder.h"

namespace ambrel::sweep {

// Runs every unfinished run on `jobs` processes of this program, each started
// with `--task K`, and shows one progress line on stderr. Returns the runs that
// failed.
std::vector<int64_t> RunLocally(const fs::path& program, const SweepFolder& folder,
                                const Definition& def, int jobs, int threads);

// The processors this process may run on.
int UsableCores();

}  // namespace ambrel::sweep
