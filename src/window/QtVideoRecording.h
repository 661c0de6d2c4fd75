#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;

namespace ambrel {

class MainWindow;
class VideoWriter;

// "Записать видео..." in the File menu: the first click records every
// displayed frame of the field view into a chosen .mp4 or .webm file, the next
// click ends the file. Encoding runs on a thread of its own.
class VideoRecording : public QObject {
    Q_OBJECT

  public:
    explicit VideoRecording(MainWindow& window);
    ~VideoRecording() override;  // ends a recording under way, keeping the file

    QAction* Action() const { return action_; }
    bool Recording() const { return writer_ != nullptr; }
    int64_t FramesRecorded() const;

    void Start();
    void Stop();

    // The save dialog (an empty name: cancelled) and the message box; tests replace them.
    std::function<QString()> ChooseFile;
    std::function<void(const QString&)> ShowError;

  private:
    void OnFrameEnd();

    MainWindow& window_;
    QAction* action_ = nullptr;
    std::unique_ptr<VideoWriter> writer_;
    bool failed_ = false;
};

void InstallVideoRecording(MainWindow& window);

}  // namespace ambrel
