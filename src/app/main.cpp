#include <QApplication>

#include "control/ControlModel.h"
#include "control/DataFolders.h"
#include "control/QtMainWindow.h"
#include "control/WindowInfo.h"
#include "platform/QtImageIO.h"
#include "world/World.h"

// The window's creation (FormCreate) lowers this thread's priority one step.
int main(int argc, char** argv) {
    if (const auto status = ambrel::HandleWindowInfoOptions({argv + 1, argv + argc}))
        return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ambrel2"));

    ambrel::World world;
    world.PictureFolders = ambrel::InstalledDataFolders();
    ambrel::QtImageDecoder decoder;
    world.Decoder = &decoder;
    ambrel::ControlModel model(world);
    ambrel::MainWindow window(model);
    window.showMaximized();
    return QApplication::exec();
}
