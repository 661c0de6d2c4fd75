#include "window/QtWorldActions.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimer>
#include <utility>

#include "control/ControlModel.h"
#include "window/QtMainWindow.h"
#include "window/Unit1.h"

namespace ambrel {
namespace {

const QString kFilter = QStringLiteral("Миры Ambrel2 (*.a2w)");

std::string Local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

WorldActions::WorldActions(MainWindow& window)
    : QObject(&window), window_(window), model_(window.Model()) {
    save_ = window.FileMenu()->addAction(QStringLiteral("Сохранить мир..."));
    save_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    open_ = window.FileMenu()->addAction(QStringLiteral("Открыть мир..."));
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    ChooseSavePath = [this] {
        return QFileDialog::getSaveFileName(&window_, QStringLiteral("Сохранить мир"), Folder(),
                                            kFilter);
    };
    ChooseOpenPath = [this] {
        return QFileDialog::getOpenFileName(&window_, QStringLiteral("Открыть мир"), Folder(),
                                            kFilter);
    };
    connect(save_, &QAction::triggered, this, [this] {
        QString path = ChooseSavePath();
        if (path.isEmpty()) return;
        if (QFileInfo(path).suffix().isEmpty()) path += QString::fromLatin1(kWorldFileSuffix);
        SaveTo(Local(path));
    });
    connect(open_, &QAction::triggered, this, [this] {
        const QString path = ChooseOpenPath();
        if (!path.isEmpty()) OpenFrom(Local(path));
    });

    // On the menu bar's right end, so that the form's own layout stays as designed.
    bar_ = new QProgressBar(window.menuBar());
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->hide();

    idleWait_ = new QTimer(this);
    idleWait_->setInterval(20);
    connect(idleWait_, &QTimer::timeout, this, [this] { OpenWhenIdle(); });
}

QString WorldActions::Folder() const {
    const std::string& dir = model_.Engine().WorkDir;
    return dir.empty() ? QStringLiteral(".") : QString::fromStdString(dir);
}

void WorldActions::SaveTo(const std::string& path) {
    if (!model_.RunInProgress()) {
        SaveNow(path);
        return;
    }
    // A later choice during the same frame replaces the earlier one.
    model_.AtFrameEnd = [this, path] { SaveNow(path); };
}

void WorldActions::SaveNow(const std::string& path) {
    // At a frame's end inside a run that goes on, the next run after loading continues it.
    const bool betweenFrames = model_.RunInProgress() && model_.State() == RunState::Running;
    const World& w = model_.Engine();
    BeginProgress(uint64_t(w.Pool.NextFresh()) * sizeof(Creature) >= ProgressFromBytes);
    model_.SaveWorld(path, betweenFrames, {}, [this](double done) { Progress(done); });
    EndProgress();
}

void WorldActions::OpenFrom(const std::string& path) {
    if (!model_.RunInProgress()) {
        OpenNow(path);
        return;
    }
    pendingOpen_ = path;
    if (model_.State() == RunState::Running) model_.UserClick("bStartStop");
    idleWait_->start();
}

// The run returns to the event loop only after its last frame.
void WorldActions::OpenWhenIdle() {
    if (model_.RunInProgress()) return;
    idleWait_->stop();
    OpenNow(std::exchange(pendingOpen_, {}));
}

void WorldActions::OpenNow(const std::string& path) {
    BeginProgress(QFileInfo(QFile::decodeName(path.c_str())).size() >=
                  qint64(ProgressFromBytes / 4));
    const bool loaded = model_.LoadWorld(path, {}, [this](double done) { Progress(done); });
    EndProgress();
    if (!loaded) return;
    window_.Form().MirrorAll();
    window_.Form().RefreshViews();
}

// Painted at once, without dispatching input: a save inside a run must not
// add a point where the user's input is handled.
void WorldActions::Progress(double done) {
    if (!progressShown_) return;
    bar_->setValue(int(done * 1000));
    bar_->repaint();
}

void WorldActions::BeginProgress(bool shown) {
    progressShown_ = shown;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!shown) return;
    const QWidget* menuBar = window_.menuBar();
    bar_->setGeometry(menuBar->width() - 206, 3, 200, menuBar->height() - 6);
    bar_->show();
    bar_->raise();
    bar_->setValue(0);
    window_.menuBar()->repaint();
}

void WorldActions::EndProgress() {
    QApplication::restoreOverrideCursor();
    if (!progressShown_) return;
    bar_->hide();
    progressShown_ = false;
}

WorldActions* InstallWorldActions(MainWindow& window) {
    return new WorldActions(window);
}

}  // namespace ambrel
