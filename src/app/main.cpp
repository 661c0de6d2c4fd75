#include <QApplication>

#include "control/ControlModel.h"
#include "control/QtMainWindow.h"
#include "platform/QtImageIO.h"
#include "world/World.h"

// The window's creation (FormCreate) lowers this thread's priority one step.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ambrel2"));

    ambrel::World world;
    ambrel::QtImageDecoder decoder;
    world.Decoder = &decoder;
    ambrel::ControlModel model(world);
    ambrel::MainWindow window(model);
    window.showMaximized();
    return QApplication::exec();
}
