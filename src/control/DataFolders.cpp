/*
 * Builds an ordered list of folders without repeats, first from the program's own path and then
 * from a colon-separated list; whether a folder exists is not checked here.
 */
#include "control/DataFolders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace ambrel {

namespace fs = std::filesystem;

std::vector<std::string> DataFoldersFor(const std::string& programPath, const char* xdgDataDirs) {
    std::vector<std::string> folders;
    auto add = [&](const fs::path& folder) {
        // Normalised text lets equal folders meet: /usr/bin/x gives /usr/share/ambrel2, so the
        // same folder from the default list is dropped.
        const std::string text = folder.lexically_normal().string();
        if (std::find(folders.begin(), folders.end(), text) == folders.end())
            folders.push_back(text);
    };
    const fs::path bin = fs::path(programPath).parent_path();
    if (bin.filename() == "bin") add(bin.parent_path() / "share" / "ambrel2");
    const std::string dirs =
        xdgDataDirs && *xdgDataDirs ? xdgDataDirs : "/usr/local/share:/usr/share";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        // The last entry has no colon, so npos is cut to the size: "/a:/b" gives 0 to 2, then 3 to
        // 5, and begin = 6 ends the loop.
        const size_t end = std::min(dirs.find(':', begin), dirs.size());
        const fs::path entry = dirs.substr(begin, end - begin);
        // Relative entries are not meant to be searched.
        if (entry.is_absolute()) add(entry / "ambrel2");
        begin = end + 1;
    }
    return folders;
}

std::vector<std::string> InstalledDataFolders() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return DataFoldersFor(error ? std::string() : self.string(), std::getenv("XDG_DATA_DIRS"));
}

}  // namespace ambrel
