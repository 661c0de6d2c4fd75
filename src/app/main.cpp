/*
 * Starts the windowed program: options are settled first, then the world, its control model, the
 * session journal and the main window are built in that order, and Qt's event loop runs until it
 * quits. Each object refers to ones built before it, so the reverse order of destruction matters
 * too. Usage errors return 2, and a journal that cannot be started returns 1.
 */
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "control/ControlModel.h"
#include "control/DataFolders.h"
#include "control/Journal.h"
#include "control/ThreadsOption.h"
#include "control/WindowInfo.h"
#include "core/Workers.h"
#include "platform/QtImageIO.h"
#include "window/QtMainWindow.h"
#include "world/World.h"

namespace {

// The window's own options, after Qt has taken its own out of argv.
bool ParseJournalOption(int argc, char** argv, std::optional<std::string>& journal) {
    for (int i = 1; i < argc; ++i) {
        // A missing or empty path falls through to the unknown option message. When the option is
        // repeated, the last path wins.
        if (std::strcmp(argv[i], "--journal") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            journal = argv[++i];
            continue;
        }
        // Checked already, before the application existed.
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            ++i;
            continue;
        }
        if (std::strncmp(argv[i], "--threads=", 10) == 0) continue;
        std::fprintf(stderr, "ambrel2: unknown option '%s' (see ambrel2 --help)\n", argv[i]);
        return false;
    }
    return true;
}

}  // namespace

// The window's creation (FormCreate) lowers this thread's priority one step.
int main(int argc, char** argv) {
    // An option answered here ends the program with its status before a QApplication exists.
    if (const auto status = ambrel::HandleWindowInfoOptions({argv + 1, argv + argc}))
        return *status;
    const ambrel::ThreadsOption threads =
        ambrel::FindThreadsOption(std::vector<std::string>(argv + 1, argv + argc));
    if (!threads.Error.empty()) {
        std::fprintf(stderr, "ambrel2: %s\n", threads.Error.c_str());
        return 2;
    }
    // Qt takes argc by reference and removes its own options, so the strict check below sees only
    // what is left.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ambrel2"));
    std::optional<std::string> journalPath;
    if (!ParseJournalOption(argc, argv, journalPath)) return 2;

    ambrel::World world;
    world.PictureFolders = ambrel::InstalledDataFolders();
    // Without a thread count on the command line, the default count is used.
    ambrel::SetFrameThreads(world, threads.Threads.value_or(ambrel::DefaultThreadCount()));
    ambrel::QtImageDecoder decoder;
    world.Decoder = &decoder;
    ambrel::ControlModel model(world);
    // The session is always kept, so that recording begun from the menu holds it whole.
    ambrel::SessionJournal journal(model);
    // Started before the window is created, so a bad path ends the program without showing one.
    if (journalPath) {
        std::string error;
        if (!journal.StartFile(*journalPath, error)) {
            std::fprintf(stderr, "ambrel2: %s\n", error.c_str());
            return 1;
        }
    }
    ambrel::MainWindow window(model);
    window.showMaximized();
    return QApplication::exec();
}
