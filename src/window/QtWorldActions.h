#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QAction;
class QProgressBar;
class QTimer;

namespace ambrel {

class ControlModel;
class MainWindow;

// "Сохранить мир..." and "Открыть мир..." in the window's File menu. Both work
// idle and while the world runs: a save during a run waits for the end of the
// frame under way, where no creature's turn is half done, and the run goes
// on; an open during a run stops it after its frame and then loads.
class WorldActions : public QObject {
    Q_OBJECT

  public:
    explicit WorldActions(MainWindow& window);

    QAction* SaveAction() const { return save_; }
    QAction* OpenAction() const { return open_; }
    QProgressBar* ProgressBar() const { return bar_; }

    // The file dialogs; an empty text is a cancel. Tests put their own in.
    std::function<QString()> ChooseSavePath;
    std::function<QString()> ChooseOpenPath;
    // Worlds from this size on show their progress (a full one takes a second).
    uint64_t ProgressFromBytes = uint64_t(64) << 20;

    void SaveTo(const std::string& path);
    void OpenFrom(const std::string& path);

  private:
    void SaveNow(const std::string& path);
    void OpenNow(const std::string& path);
    void OpenWhenIdle();
    void Progress(double done);
    void BeginProgress(bool shown);
    void EndProgress();
    QString Folder() const;

    MainWindow& window_;
    ControlModel& model_;
    QAction* save_ = nullptr;
    QAction* open_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTimer* idleWait_ = nullptr;
    std::string pendingOpen_;
    bool progressShown_ = false;
};

// Adds the world file actions to the window's File menu.
WorldActions* InstallWorldActions(MainWindow& window);

}  // namespace ambrel
