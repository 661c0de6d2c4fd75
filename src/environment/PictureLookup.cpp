/*
 * Resolves a picture name to the first path that exists, leaving the reading to the caller.
 */
#include "environment/PictureLookup.h"

#include <filesystem>

namespace ambrel {
namespace {

bool Exists(const std::filesystem::path& path) {
    std::error_code error;
    // With an error_code a failed query counts as absent instead of throwing.
    return std::filesystem::exists(path, error);
}

}  // namespace

std::optional<std::string> FindPicture(const World& world, const std::string& fileName) {
    const std::string local = world.PathOf(fileName);
    if (Exists(local)) return local;
    const std::filesystem::path name(fileName);
    // Only a bare name goes on: appending an absolute path would discard the folder.
    if (fileName.empty() || name.has_parent_path() || name.is_absolute()) return std::nullopt;
    for (const std::string& folder : world.PictureFolders) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (Exists(candidate)) return candidate.string();
    }
    return std::nullopt;
}

}  // namespace ambrel
