/*
 * Turns a sweep into text for other launchers: a Slurm job-array script, or a list with one shell
 * command per run. Both are built on the same single-run command, which calls this program back
 * with --task. The functions only return strings; the caller writes them into the sweep folder.
 */
#include "Emit.h"

namespace ambrel::sweep {

std::string ShellQuote(const std::string& word) {
    // An empty word needs quotes too: unquoted, it would vanish from the command and shift the
    // words after it.
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789/._-+:,=@%") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds \' and opens them
    // again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string TaskCommand(const fs::path& program, const SweepFolder& folder, const std::string& task,
                        int threads) {
    // Double quotes let the shell expand the variable when the task starts; ShellQuote's single
    // quotes would pass its name literally.
    const std::string taskWord = task.starts_with("$") ? "\"" + task + "\"" : ShellQuote(task);
    return ShellQuote(program.string()) + " --out " + ShellQuote(folder.Root.string()) +
           " --task " + taskWord + " --threads " + std::to_string(threads);
}

std::string SlurmScript(const fs::path& program, const SweepFolder& folder, int64_t runCount,
                        int64_t limit, int threads) {
    std::string script = "#!/bin/sh\n";
    script += "#SBATCH --job-name=ambrel2-sweep\n";
    // Array bounds are inclusive: 32 runs with a limit of 8 give 0-31%8.
    script +=
        "#SBATCH --array=0-" + std::to_string(runCount - 1) + "%" + std::to_string(limit) + "\n";
    script += "#SBATCH --ntasks=1\n";
    script += "#SBATCH --cpus-per-task=" + std::to_string(threads) + "\n";
    // sbatch reads these lines without a shell: a folder name that needs quoting
    // keeps Slurm's default log place (the folder sbatch was called in).
    const std::string logs = (folder.Root / "runs" / "slurm-%A_%a.out").string();
    // A % in the folder is ruled out too, because Slurm would read it as the start of a filename
    // pattern.
    if (ShellQuote(logs) == logs && folder.Root.string().find('%') == std::string::npos)
        script += "#SBATCH --output=" + logs + "\n";
    script += "# Submit with: sbatch " + ShellQuote(folder.Sbatch().string()) + "\n";
    script += "# then, when every task has ended: " + ShellQuote(program.string()) + " --out " +
              ShellQuote(folder.Root.string()) + " --collect\n";
    script += "exec " + TaskCommand(program, folder, "$SLURM_ARRAY_TASK_ID", threads) + "\n";
    return script;
}

std::string CommandList(const fs::path& program, const SweepFolder& folder, int64_t runCount,
                        int threads) {
    std::string list;
    for (int64_t run = 0; run < runCount; ++run)
        list += TaskCommand(program, folder, std::to_string(run), threads) + "\n";
    return list;
}

}  // namespace ambrel::sweep
