#include "video/VideoLoader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/ProgramFiles.h"

namespace ambrel {
namespace {

namespace fs = std::filesystem;

std::mutex loadMutex;
const video_module::Table* loaded = nullptr;  // guarded by loadMutex
std::string testFile;                         // guarded by loadMutex

std::string Unloadable(const std::string& detail) {
    return "the video library could not be loaded (" + detail + ")";
}

std::string DlError() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}

// A library of another build may lay out its table differently; only the
// two leading fields are read before they match.
const video_module::Table* Check(void* handle, const std::string& file, std::string& reason) {
    auto entry =
        reinterpret_cast<video_module::EntryPoint>(dlsym(handle, video_module::kEntryPoint));
    const video_module::Table* table = entry ? entry() : nullptr;
    if (!table) {
        reason = Unloadable(file + ": it has no entry point " + video_module::kEntryPoint);
        return nullptr;
    }
    if (table->Interface != video_module::kInterface ||
        std::strcmp(table->ProjectVersion ? table->ProjectVersion : "", AMBREL_VERSION) != 0) {
        reason = Unloadable(
            file + ": it belongs to another build (interface " + std::to_string(table->Interface) +
            " of version " + (table->ProjectVersion ? table->ProjectVersion : "?") +
            ", this program needs interface " + std::to_string(video_module::kInterface) +
            " of version " + AMBREL_VERSION + ")");
        return nullptr;
    }
    return table;
}

// The first candidate that exists decides; when none exists every one is named.
const video_module::Table* Load(const std::vector<std::string>& candidates, std::string& reason) {
    std::string missing;
    for (const std::string& file : candidates) {
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::string why = DlError();
            std::error_code ec;
            if (fs::exists(file, ec)) {
                // A library it needs (FFmpeg's) is missing: dlerror names only that one.
                if (why.find(file) == std::string::npos) why = file + ": " + why;
                return reason = Unloadable(why), nullptr;
            }
            missing += (missing.empty() ? "" : "; ") + why;
            continue;
        }
        const video_module::Table* table = Check(handle, file, reason);
        if (!table) dlclose(handle);
        return table;
    }
    reason = Unloadable(missing.empty() ? "the folder of this program is unknown" : missing);
    return nullptr;
}

}  // namespace

std::vector<std::string> VideoModuleCandidates() {
    return BesideThisProgram(AMBREL_VIDEO_MODULE_FILE, AMBREL_VIDEO_MODULE_FROM_BIN);
}

const video_module::Table* LoadVideoModule(std::string& reason) {
    std::lock_guard<std::mutex> lock(loadMutex);
    if (loaded) return loaded;
    // A failure is not kept: the next video tries again.
    loaded = Load(testFile.empty() ? VideoModuleCandidates() : std::vector{testFile}, reason);
    return loaded;
}

void UseVideoModuleForTest(const std::string& file) {
    std::lock_guard<std::mutex> lock(loadMutex);
    testFile = file;
    loaded = nullptr;  // stays mapped: writers opened before may still use it
}

}  // namespace ambrel
