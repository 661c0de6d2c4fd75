#include <QApplication>

#include "control/ControlModel.h"
#include "control/Unit1.h"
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
    ambrel::TForm1 form1(model);
    form1.showMaximized();
    return QApplication::exec();
}
