/*
 * Adds a File menu item that switches session recording on and off. JournalOf supplies the
 * journal, and the `show` lambda derives the item's text and tooltip from Recording(), so that the
 * menu follows the journal's own state. It runs at installation, after a click has been handled
 * and after a reported write failure.
 */
#include "window/QtJournalActions.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <memory>

#include "control/ControlModel.h"
#include "control/Journal.h"
#include "window/QtMainWindow.h"

namespace ambrel {
namespace {

const QString kStart = QStringLiteral("Записать журнал сеанса...");
const QString kStop = QStringLiteral("Остановить запись журнала");

// Owns a journal the window had to make itself; the model outlives the window.
class OwnedJournal : public QObject {
  public:
    OwnedJournal(ControlModel& model, QObject* parent)
        : QObject(parent), Journal(std::make_unique<SessionJournal>(model)) {}
    std::unique_ptr<SessionJournal> Journal;
};

// The cast gives null both without an observer and with one of another type; then a new journal is
// made, which lives as long as the window that parents it.
SessionJournal& JournalOf(MainWindow& window) {
    if (auto* journal = dynamic_cast<SessionJournal*>(window.Model().Observer)) return *journal;
    return *(new OwnedJournal(window.Model(), &window))->Journal;
}

void ShowError(QWidget* parent, const std::string& text) {
    QMessageBox::warning(parent, QStringLiteral("Ambrel2"), QString::fromStdString(text));
}

}  // namespace

void InstallJournalActions(MainWindow& window) {
    SessionJournal& journal = JournalOf(window);
    auto* action = window.FileMenu()->addAction(kStart);
    action->setObjectName(QStringLiteral("actionJournal"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    auto show = [action, &journal] {
        action->setText(journal.Recording() ? kStop : kStart);
        action->setToolTip(journal.Recording() ? QString::fromStdString(journal.FilePath())
                                               : QString());
    };
    show();
    // A failed write happens inside some handler: the box waits for the event loop.
    QPointer<MainWindow> target(&window);
    // With the window as context object, Qt also drops a queued call if the window is destroyed
    // before delivery. `show` runs before the message box, so the item is already up to date while
    // the box is open.
    journal.WriteFailed = [target, show](const std::string& message) {
        if (!target) return;  // the window is gone; the journal outlives it
        QMetaObject::invokeMethod(
            target.data(),
            [target, show, message] {
                show();
                ShowError(target, message);
            },
            Qt::QueuedConnection);
    };
    QObject::connect(action, &QAction::triggered, &window, [&window, &journal, show] {
        if (journal.Recording()) {
            journal.StopFile();
            show();
            return;
        }
        // Cancelling the dialog gives an empty path; then nothing starts and no error is shown.
        const QString path = QFileDialog::getSaveFileName(
            &window, QStringLiteral("Журнал сеанса"), QStringLiteral("session.jsonl"),
            QStringLiteral("Журналы сеанса (*.jsonl);;Все файлы (*)"));
        std::string error;
        if (!path.isEmpty() && !journal.StartFile(path.toStdString(), error))
            ShowError(&window, error);
        show();
    });
}

}  // namespace ambrel
