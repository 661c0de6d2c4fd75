/*
 * Finds the running executable through Linux's /proc link, so the paths do not depend on the
 * working directory.
 */
#include "core/ProgramFiles.h"

#include <filesystem>
#include <system_error>

namespace ambrel {

std::vector<std::string> BesideThisProgram(const std::string& file, const std::string& fromBin) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const fs::path folder = program.parent_path();
    // Folds ".." as text only; neither path is checked for existence.
    return {(folder / file).string(), (folder / fromBin / file).lexically_normal().string()};
}

}  // namespace ambrel
