#include <QApplication>
#include <cerrno>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "control/ControlModel.h"
#include "control/Unit1.h"
#include "platform/QtImageIO.h"
#include "world/World.h"

namespace {

// The world runs in the window's thread without ever sleeping, so it yields to
// the rest of the desktop: one step below normal priority for this thread.
void LowerThreadPriority() {
#ifdef __linux__
    const id_t thread = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current != -1 || errno == 0) setpriority(PRIO_PROCESS, thread, current + 1);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ambrel2"));
    LowerThreadPriority();

    ambrel::World world;
    ambrel::QtImageDecoder decoder;
    world.Decoder = &decoder;
    ambrel::ControlModel model(world);
    ambrel::TForm1 form1(model);
    form1.showMaximized();
    return QApplication::exec();
}
