#pragma once
#include <QMainWindow>

class QMenu;
class QScrollArea;

namespace ambrel {

class ControlModel;
class TForm1;

// The program's top-level window: the designed form inside a scroll area,
// with a menu bar above it for what the form's own layout has no room for.
class MainWindow : public QMainWindow {
  public:
    static constexpr int kMinimumWidth = 480;
    static constexpr int kMinimumHeight = 360;

    explicit MainWindow(ControlModel& model, QWidget* parent = nullptr);
    ~MainWindow() override;

    TForm1& Form() { return *form_; }
    ControlModel& Model() { return model_; }
    QMenu* FileMenu() const { return fileMenu_; }
    QMenu* ViewMenu() const { return viewMenu_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    ControlModel& model_;
    TForm1* form_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
};

}  // namespace ambrel
