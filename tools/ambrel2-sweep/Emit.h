#pragma once
#include <string>
#include <vector>

#include "Folder.h"

namespace ambrel::sweep {

// One word for a POSIX shell, quoted only when it needs it.
std::string ShellQuote(const std::string& word);

// The command that runs one run: `PROGRAM --out DIR --task K --threads T`
// (the task number as a shell variable's name when it starts with '$').
std::string TaskCommand(const fs::path& program, const SweepFolder& folder, const std::string& task,
                        int threads);

// A Slurm job-array script: one array task per run, at most `limit` at a time.
std::string SlurmScript(const fs::path& program, const SweepFolder& folder, int64_t runCount,
                        int64_t limit, int threads);

// One command per run, for GNU Parallel.
std::string CommandList(const fs::path& program, const SweepFolder& folder, int64_t runCount,
                        int threads);

}  // namespace ambrel::sweep
