#pragma once
#include <string>
#include <vector>

namespace ambrel {

// Installed folders that hold the shipped pictures, in the order they are
// searched after the working folder: share/ambrel2 beside the program's bin
// folder, then ambrel2/ in each folder of XDG_DATA_DIRS (null or empty: the
// XDG default /usr/local/share:/usr/share). A program outside a bin folder
// (the build tree) has no folder of its own.
std::vector<std::string> DataFoldersFor(const std::string& programPath, const char* xdgDataDirs);
// The same for the running program and the environment.
std::vector<std::string> InstalledDataFolders();

}  // namespace ambrel
