// The runner's pictures through Qt's image classes alone: bitmaps in, PNG
// and BMP out. Drawing the window or a chart takes Qt's widget and chart
// libraries, which cost every start some milliseconds to load: a run that
// draws is handed, with its arguments, to the drawing runner built beside
// this one, which links them.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Toolkit.h"
#include "platform/QtImageIO.h"

namespace ambrel::sim {
namespace {

namespace fs = std::filesystem;

// Beside this program (the build tree), then at the installed place.
std::vector<std::string> DrawingRunnerCandidates() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const fs::path folder = program.parent_path();
    return {(folder / AMBREL_DRAWING_RUNNER_FILE).string(),
            (folder / AMBREL_DRAWING_RUNNER_FROM_BIN / AMBREL_DRAWING_RUNNER_FILE)
                .lexically_normal()
                .string()};
}

void StartDrawingRunner(const std::vector<std::string>& args, std::string& error) {
    const std::vector<std::string> candidates = DrawingRunnerCandidates();
    if (candidates.empty()) {
        error = "the folder of this program is unknown";
        return;
    }
    std::string tried;
    for (const std::string& file : candidates) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(file.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(file.c_str(), argv.data());
        const int code = errno;
        tried += (tried.empty() ? "" : "; ") + file + ": " + std::strerror(code);
        if (code != ENOENT) break;  // there, but not runnable: the reason is this one
    }
    error = "the drawing runner could not be started (" + tried + ")";
}

}  // namespace

const Toolkit& BuiltToolkit() {
    static QtImageDecoder decoder;
    static QtImageWriter writer;
    static const Toolkit toolkit{&decoder, &writer, nullptr, nullptr, StartDrawingRunner};
    return toolkit;
}

}  // namespace ambrel::sim
