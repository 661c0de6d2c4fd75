#include "window/QtOffscreenApp.h"

#include <QApplication>
#include <cstdio>
#include <memory>

namespace ambrel {

bool WithOffscreenApp(const std::string& noWidgets, std::string& error,
                      const std::function<bool()>& draw) {
    std::unique_ptr<QApplication> ownApp;
    QtMessageHandler previousHandler = nullptr;
    if (!QCoreApplication::instance()) {
        // The runner prints only messages and errors: the offscreen platform's
        // chatter (no runtime folder, size hints) is not the user's concern.
        previousHandler = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtCriticalMsg || type == QtFatalMsg)
                    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            });
        // QApplication takes "-platform offscreen" out of argv, so a later
        // call needs the arguments laid out afresh.
        static char arg0[] = "ambrel2", arg1[] = "-platform", arg2[] = "offscreen";
        static int argc;
        static char* argv[4];
        argc = 3;
        argv[0] = arg0, argv[1] = arg1, argv[2] = arg2, argv[3] = nullptr;
        ownApp = std::make_unique<QApplication>(argc, argv);
    } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        error = noWidgets;
        return false;
    }
    const bool ok = draw();
    if (ownApp) {
        ownApp.reset();
        qInstallMessageHandler(previousHandler);
    }
    return ok;
}

}  // namespace ambrel
