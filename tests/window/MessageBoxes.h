#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace ambrel {

// Runs one user action while a timer closes every message box it raises,
// recording each as "title|text", with "|informative text" when asked.
inline QStringList RecordBoxes(const std::function<void()>& action, bool informative) {
    QStringList boxes;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QString line = box->windowTitle() + "|" + box->text();
            if (informative) line += "|" + box->informativeText();
            boxes << line;
            box->accept();
        }
    });
    closer.start();
    action();
    return boxes;
}

inline QStringList BoxesRaisedBy(const std::function<void()>& action) {
    return RecordBoxes(action, false);
}

inline QStringList DetailedBoxesRaisedBy(const std::function<void()>& action) {
    return RecordBoxes(action, true);
}

}  // namespace ambrel
