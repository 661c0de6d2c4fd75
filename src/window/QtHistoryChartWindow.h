#pragma once
#include <QObject>
#include <QWidget>
#include <vector>

#include "display/HistorySample.h"
#include "window/QtHistoryChart.h"

class QAction;
class QTimer;

namespace ambrel {

class MainWindow;

// The chart of the whole history in a window of its own.
class HistoryChartWindow : public QWidget {
    Q_OBJECT

  public:
    explicit HistoryChartWindow(QWidget* parent);
    HistoryChart& Chart() { return chart_; }

  private:
    HistoryChart chart_;
};

// Keeps the numbers of every displayed frame from the window's start on, so
// that "График всей истории" shows the whole history whenever it is opened,
// and follows the run while it is open. A world reset starts a new history.
class HistoryLog : public QObject {
    Q_OBJECT

  public:
    static constexpr int kRefreshMs = 250;  // at most four chart updates a second

    explicit HistoryLog(MainWindow& window);

    QAction* Action() const { return action_; }
    const std::vector<HistorySample>& Samples() const { return samples_; }
    HistoryChartWindow* ChartWindow() const { return chartWindow_; }  // nullptr until opened
    void Open();
    void Refresh();  // the chart window shows every sample so far

  private:
    void OnFrameEnd();

    MainWindow& window_;
    QAction* action_ = nullptr;
    QTimer* refresh_ = nullptr;
    HistoryChartWindow* chartWindow_ = nullptr;
    std::vector<HistorySample> samples_;
};

void InstallHistoryChart(MainWindow& window);

}  // namespace ambrel
