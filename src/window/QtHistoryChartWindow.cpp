/*
 * Collects a sample at the end of each displayed frame and shows them all in a separate chart
 * window on request. HistoryLog hangs itself on the model's FrameEndHook; samples pile up whether
 * or not the window is open, and a single-shot timer passes them to the visible chart in batches.
 */
#include "window/QtHistoryChartWindow.h"

#include <QAction>
#include <QChartView>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "control/ControlModel.h"
#include "window/QtMainWindow.h"

namespace ambrel {

HistoryChartWindow::HistoryChartWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HistoryChartWindow"));
    setWindowTitle(QStringLiteral("График всей истории"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QChart* chart : {chart_.Population(), chart_.Selection()}) {
        auto* view = new QChartView(chart, this);  // the view owns the chart
        view->setRenderHint(QPainter::Antialiasing);
        layout->addWidget(view);
    }
    resize(1000, 760);
}

HistoryLog::HistoryLog(MainWindow& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("HistoryLog"));
    action_ = window.ViewMenu()->addAction(QStringLiteral("График всей истории"));
    connect(action_, &QAction::triggered, this, &HistoryLog::Open);
    refresh_ = new QTimer(this);
    refresh_->setSingleShot(true);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &HistoryLog::Refresh);

    ControlModel& model = window.Model();
    QPointer<HistoryLog> self(this);
    // The earlier hook is kept and runs first, so several listeners can share the one slot. The
    // QPointer turns this one into a no-op if the model calls it after the log is destroyed.
    model.FrameEndHook = [self, previous = model.FrameEndHook] {
        if (previous) previous();
        if (self) self->OnFrameEnd();
    };
}

void HistoryLog::Open() {
    if (!chartWindow_) chartWindow_ = new HistoryChartWindow(&window_);
    Refresh();
    chartWindow_->show();
    chartWindow_->raise();
    chartWindow_->activateWindow();
}

void HistoryLog::Refresh() {
    if (chartWindow_) chartWindow_->Chart().Show(samples_, std::max(200, chartWindow_->width()));
}

// A frame number that does not grow starts a new history: 900 followed by 5 drops the old samples.
// A running timer is left alone, since restarting it on every frame could keep putting the update
// off.
void HistoryLog::OnFrameEnd() {
    World& world = window_.Model().Engine();
    if (!world.DisplayedFrame) return;
    if (!samples_.empty() && world.Iteration <= samples_.back().Iteration) samples_.clear();
    samples_.push_back(TakeHistorySample(world));
    // The timer fires at a pump of the run, so the chart follows it live.
    if (chartWindow_ && chartWindow_->isVisible() && !refresh_->isActive()) refresh_->start();
}

void InstallHistoryChart(MainWindow& window) {
    new HistoryLog(window);
}

}  // namespace ambrel
