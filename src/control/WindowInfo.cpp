/*
 * Answers the options that only print something, so the program can end before it builds a window.
 * HandleWindowInfoOptions returns an exit status when it has printed, and an empty result tells
 * the caller to go on starting up.
 */
#include "control/WindowInfo.h"

#include <cstdio>

#include "control/Version.h"

namespace ambrel {
namespace {

// One line per option: a new option adds its own lines where it belongs.
const char* const kWindowUsage =
    "usage: ambrel2 [OPTION]... [QT OPTION]...\n"
    "Opens the Ambrel2 window: a simulated ecosystem of plants and animals with\n"
    "neural brains, its population graph and the best animal's brain (in Russian).\n"
    "\n"
    "options:\n"
    "  --threads N              threads for the frames, 1 = no workers (default: the cores,\n"
    "                           at most 8); the history is the same for every N\n"
    "  --journal FILE           writes the session journal into FILE from the start (see\n"
    "                           ambrel2-sim --replay)\n"
    "  --help                   prints this help and exits\n"
    "  --version                prints the version and exits\n"
    "  Qt's own options work too, e.g. -platform offscreen (or QT_QPA_PLATFORM=offscreen\n"
    "  in the environment) to run without a display.\n"
    "\n"
    "files:\n"
    "  The window works in the folder it is started from. It loads the background\n"
    "  bg.bmp and the presets' pictures from there; a picture missing there is read\n"
    "  from share/ambrel2 beside the program's bin folder, then from ambrel2/ in each\n"
    "  folder of XDG_DATA_DIRS (default /usr/local/share:/usr/share), else the\n"
    "  background is black. The best gene is kept in Ambrel2.dna in that folder:\n"
    "  loaded at start, saved by \"в файл\" and, with selection on, whenever a better\n"
    "  animal appears.\n"
    "\n"
    "The menu \"Вид\" opens a second, resizable view of the field (\"Поле в отдельном\n"
    "окне\"). ambrel2-sim runs the same world without a window; see ambrel2-sim --help.\n";

}  // namespace

// The text is a static string, so the caller must not free it.
const char* WindowUsageText() {
    return kWindowUsage;
}

// The first match in argument order decides: "--version --help" prints only the version. Arguments
// are compared whole and without regard to their neighbours, so "--journal --help" prints the help
// too instead of naming a file.
std::optional<int> HandleWindowInfoOptions(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            // Written with fputs, since the text is not a format string and a percent sign in it
            // would have to stay as it is.
            std::fputs(kWindowUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("ambrel2 %s\n", kAmbrelVersion);
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace ambrel
