// The runner's pictures through Qt's image classes alone: bitmaps in, PNG
// and BMP out. Drawing the window or a chart takes Qt's widget and chart
// libraries, which cost every start some milliseconds to load: a run that
// draws is handed, with its arguments, to the drawing runner built beside
// this one, which links them.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Toolkit.h"
#include "core/ProgramFiles.h"
#include "platform/QtImageIO.h"

namespace ambrel::sim {
namespace {

void StartDrawingRunner(const std::vector<std::string>& args, std::string& error) {
    const std::vector<std::string> candidates =
        BesideThisProgram(AMBREL_DRAWING_RUNNER_FILE, AMBREL_DRAWING_RUNNER_FROM_BIN);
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
