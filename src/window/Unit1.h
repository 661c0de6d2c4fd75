#pragma once
#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTimer;
class QWindow;

namespace ambrel {

class ControlModel;
class QtPaintBox;

// The main window: a view of the control model. Every widget mirrors the
// control of its name and forwards the user's input to the model; the window
// itself decides nothing about the simulation.
class TForm1 : public QWidget {
  public:
    enum class Mode {
        Live,      // installs the model's hooks, runs FormCreate, runs Timer1
        Snapshot,  // only mirrors the model as it stands, touching none of its hooks
    };
    static constexpr int kDesignedWidth = 998;
    static constexpr int kDesignedHeight = 701;

    explicit TForm1(ControlModel& model, Mode mode = Mode::Live, QWidget* parent = nullptr);
    ~TForm1() override;

    ControlModel& Model() { return model_; }
    // The widget of a control, or of "pb", "pbStat", "pbBestDna"; nullptr if none.
    QWidget* Widget(std::string_view name) const;
    QTimer* Timer1() const { return timer1_; }

    // Brings one widget, or all of them, in line with the model (FormMirror.cpp).
    void Mirror(const std::string& name);
    void MirrorAll();
    // Schedules a repaint of the three paint boxes and of every further view.
    void RefreshViews();
    std::vector<std::function<void()>> ViewsRefreshed;  // further views of the pictures
    // The window closes (once): a run ends after its frame.
    void FormClose();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildWindow();
    void BuildFieldAndGraph();
    void BuildRunArea();
    void BuildParameters();
    void BuildBrain();
    void BuildView();
    void BuildBackground();
    void BuildSelection();
    void BuildBest();
    void BuildPresets();
    void InstallHooks();
    void RestoreHooks();

    // Widget makers: each places a widget at its designed spot and, for a
    // control, wires it to the model under the control's name.
    QWidget* Group(const char* title, int x, int y, int w, int h);
    void Caption(QWidget* parent, const char* text, int x, int y, QColor color = QColor());
    void Edit(QWidget* parent, const char* name, int x, int y, int w, int h,
              QColor background = QColor());
    void Check(QWidget* parent, const char* name, int x, int y, QColor color = QColor());
    void List(QWidget* parent, const char* name, int x, int y, int w, int h);
    void Button(QWidget* parent, const char* name, int x, int y, int w, int h, bool bold = false);
    void ValueLabel(QWidget* parent, const char* name, int x, int y, int w, int h,
                    QColor color = QColor(), bool bold = false);
    void PlainLabel(QWidget* parent, const char* name, int x, int y, int w);
    void Trackbar(const char* name, Qt::Orientation orientation, int x, int y, int w, int h);
    void Register(const char* name, QWidget* widget);

    // After a user action: the model may have changed controls and pictures.
    void AfterUserAction(const std::string& name);
    void ShowMessageBox(const std::string& text);
    bool ChooseBackground(std::string& path);

    ControlModel& model_;
    Mode mode_;
    std::unordered_map<std::string, QWidget*> widgets_;
    QtPaintBox* pb_ = nullptr;
    QtPaintBox* pbStat_ = nullptr;
    QtPaintBox* pbBestDna_ = nullptr;
    QTimer* timer1_ = nullptr;
    bool exposeWatched_ = false;
    bool closed_ = false;
    QWindow* watchedWindow_ = nullptr;
    struct SavedHooks;
    std::unique_ptr<SavedHooks> saved_;  // the model's hooks before a live window took them
};

}  // namespace ambrel
