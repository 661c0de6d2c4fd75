#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "control/ControlModel.h"
#include "control/QtMainWindow.h"
#include "control/ThreadsOption.h"
#include "platform/QtImageIO.h"
#include "world/Workers.h"
#include "world/World.h"

// The window's creation (FormCreate) lowers this thread's priority one step.
int main(int argc, char** argv) {
    const ambrel::ThreadsOption threads =
        ambrel::FindThreadsOption(std::vector<std::string>(argv + 1, argv + argc));
    if (!threads.Error.empty()) {
        std::fprintf(stderr, "ambrel2: %s\n", threads.Error.c_str());
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ambrel2"));

    ambrel::World world;
    ambrel::SetFrameThreads(world, threads.Threads.value_or(ambrel::DefaultThreadCount()));
    ambrel::QtImageDecoder decoder;
    world.Decoder = &decoder;
    ambrel::ControlModel model(world);
    ambrel::MainWindow window(model);
    window.showMaximized();
    return QApplication::exec();
}
