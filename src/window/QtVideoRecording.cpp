#include "window/QtVideoRecording.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "control/ControlModel.h"
#include "display/Views.h"
#include "video/VideoWriter.h"
#include "window/QtMainWindow.h"

namespace ambrel {

VideoRecording::VideoRecording(MainWindow& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("VideoRecording"));
    action_ = window.FileMenu()->addAction(QStringLiteral("Записать видео..."));
    action_->setCheckable(true);
    action_->setToolTip(
        QStringLiteral("Записывает каждый показанный кадр поля в файл .mp4 или "
                       ".webm; второй выбор заканчивает запись"));
    connect(action_, &QAction::triggered, this, [this] { Recording() ? Stop() : Start(); });

    ChooseFile = [this] {
        const QString folder = QString::fromStdString(window_.Model().Engine().WorkDir);
        QString filter;
        QString name = QFileDialog::getSaveFileName(
            &window_, QStringLiteral("Записать видео"),
            QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath("ambrel2.mp4"),
            QStringLiteral("Видео MP4 (*.mp4);;Видео WebM (*.webm)"), &filter);
        if (!name.isEmpty() && !IsVideoPath(name.toStdString()))
            name += filter.contains("webm") ? QStringLiteral(".webm") : QStringLiteral(".mp4");
        return name;
    };
    ShowError = [this](const QString& text) {
        QMessageBox::warning(&window_, QStringLiteral("Ambrel2"), text);
    };

    // The hook stays chained for the model's lifetime; it does nothing once
    // this object is gone.
    ControlModel& model = window.Model();
    QPointer<VideoRecording> self(this);
    model.FrameEndHook = [self, previous = model.FrameEndHook] {
        if (previous) previous();
        if (self) self->OnFrameEnd();
    };
}

VideoRecording::~VideoRecording() {
    std::string ignored;
    if (writer_) writer_->Finish(ignored);
}

int64_t VideoRecording::FramesRecorded() const {
    return writer_ ? writer_->FramesAdded() : 0;
}

void VideoRecording::Start() {
    action_->setChecked(false);
    const QString path = ChooseFile();
    if (path.isEmpty()) return;
    std::string error;
    writer_ = VideoWriter::Open(path.toStdString(), kViewSide, kViewSide, VideoOptions{}, error);
    if (!writer_) return ShowError(QString::fromStdString(error));
    failed_ = false;
    action_->setChecked(true);
}

void VideoRecording::Stop() {
    action_->setChecked(false);
    if (!writer_) return;
    std::string error;
    const bool ok = writer_->Finish(error);
    writer_.reset();
    if (!ok) ShowError(QString::fromStdString(error));
}

void VideoRecording::OnFrameEnd() {
    World& world = window_.Model().Engine();
    if (!writer_ || failed_ || !world.DisplayedFrame) return;
    if (writer_->Add(ViewsOf(world).FieldView)) return;
    // The message waits for the next pump instead of stopping the frame loop here.
    failed_ = true;
    QTimer::singleShot(0, this, [this] { Stop(); });
}

void InstallVideoRecording(MainWindow& window) {
    new VideoRecording(window);
}

}  // namespace ambrel
