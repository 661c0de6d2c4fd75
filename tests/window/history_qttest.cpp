// Pictures over time in the window and in files: the history chart and the
// video recording, on Qt's offscreen platform.
#include <QAction>
#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "WorldFolder.h"
#include "control/ControlModel.h"
#include "display/Views.h"
#include "platform/QtImageIO.h"
#include "video/VideoReader.h"
#include "window/QtHistoryChart.h"
#include "window/QtHistoryChartWindow.h"
#include "window/QtMainWindow.h"
#include "window/QtVideoRecording.h"
#include "world/World.h"

using namespace ambrel;

namespace {

// 101 displayed frames, 10 frames apart, every series on a slope of its own.
std::vector<HistorySample> Ramps() {
    // From first to last sample, green mass falls from 9000 to 5000, blue mass rises from 1000 to
    // 3000 and the count from 20 to 120. BestFF grows from 1e3 to 1e7 by a constant factor, a
    // straight line on a log axis. The carnivore value is stored as a mass, here 90 down to 10
    // percent of the blue mass.
    std::vector<HistorySample> samples;
    for (int i = 0; i <= 100; ++i) {
        HistorySample s;
        s.Iteration = 10 * i;
        s.GreenFuelSum = float(9000 - 40 * i);
        s.BlueFuelSum = float(1000 + 20 * i);
        s.BlueCount = 20 + i;
        s.BestFF = float(std::pow(10.0, 3.0 + i / 25.0));
        s.BlueCarnivoreFuelSum = s.BlueFuelSum * float(0.9 - 0.008 * i);
        samples.push_back(s);
    }
    return samples;
}

// The worst of the three channels; alpha is ignored.
int Distance(QRgb a, QColor b) {
    return std::max({std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()),
                     std::abs(qBlue(a) - b.blue())});
}

// True when a pixel within two of `at` has nearly the colour.
bool ColourNear(const QImage& image, QPointF at, QColor colour) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint p(int(std::lround(at.x())) + dx, int(std::lround(at.y())) + dy);
            // Points near the border are allowed: places outside the image are skipped before the
            // pixel is read.
            if (image.rect().contains(p) && Distance(image.pixel(p), colour) <= 40) return true;
        }
    return false;
}

// The base holds the world and the model, so they are built before the window and destroyed after
// it.
struct MainWindowUnderTest : WorldFolder {
    std::unique_ptr<MainWindow> window;

    MainWindowUnderTest() {
        window = std::make_unique<MainWindow>(*model);
        window->show();
    }
    // The text must match exactly, trailing dots included; without a match the result is null,
    // which callers have to check.
    QAction* Action(QMenu* menu, const QString& text) const {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    // Runs n frames through the Start button; returns the displayed frames among them.
    int Run(int n) {
        int done = 0, displayed = 0;
        // The window's own hook stays in the chain, because the recording and the history live on
        // it. It is called without a test, so a hook must be set: calling an empty std::function
        // throws.
        const auto previous = model->FrameEndHook;
        model->FrameEndHook = [&] {
            previous();
            displayed += world.DisplayedFrame;
            // n must be at least 1. The count is raised before it is compared, so with 0 the stop
            // click would never come.
            if (++done == n) model->UserClick("bStartStop");
        };
        // Returns only after the hook has clicked again, which is why the counters can be locals
        // and the old hook can go back right after.
        model->UserClick("bStartStop");
        model->FrameEndHook = previous;
        return displayed;
    }
};

}  // namespace

class HistoryTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls the slot ending in _data first and then runs the test of the same name once
    // for each row it added.
    void chartFileShowsEverySeriesWhereItsPointsAre_data();
    void chartFileShowsEverySeriesWhereItsPointsAre();
    void longHistoriesKeepTheirPeaks();
    void menusOfferRecordingAndTheChart();
    void recordingHoldsEveryDisplayedFrameOfTheFieldView();
    void chartWindowFollowsTheRunAndStartsAgainAfterAReset();
};

void HistoryTest::chartFileShowsEverySeriesWhereItsPointsAre_data() {
    // The column name has to equal the variable name given to QFETCH in the test.
    QTest::addColumn<QString>("file");
    QTest::newRow("png") << "chart.png";
    QTest::newRow("svg") << "chart.svg";
}

void HistoryTest::chartFileShowsEverySeriesWhereItsPointsAre() {
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    const QSize size(1000, 800);
    std::string error;
    QVERIFY2(WriteHistoryChart(Ramps(), path.toStdString(), error, size), error.c_str());
    QImage image;
    if (file.endsWith(".png")) {
        QVERIFY(image.load(path));
    } else {
        // The SVG is the same drawing: rendered back, it shows the same pixels.
        QSvgRenderer svg(path);
        QVERIFY(svg.isValid());
        // With the view box equal to the image size, the drawing is rendered one to one and the
        // positions computed below hold for both formats.
        QCOMPARE(svg.viewBox(), QRect(QPoint(0, 0), size));
        image = QImage(size, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it needs a background before the drawing goes on
        // top.
        image.fill(Qt::white);
        QPainter painter(&image);
        svg.render(&painter, QRectF(QPointF(0, 0), size));
    }
    QCOMPARE(image.size(), size);

    // The same layout gives the place of every point.
    QGraphicsScene scene;
    HistoryChart chart;
    LayOutHistoryChart(chart, scene, size);
    // 101 points on 1000 pixels need no thinning, so point i of each series is sample i, as the
    // loops below assume.
    chart.Show(Ramps(), size.width());
    const std::vector<HistorySample> samples = Ramps();
    struct Probe {
        QLineSeries* series;
        QChart* owner;
        QColor colour;
        // Gives the value expected on the axis. For carnivores that is a percentage worked out
        // from the ramp itself: iteration 500 is sample 50, so 100 * (0.9 - 0.4) = 50.
        double (*value)(const HistorySample&);
    };
    const Probe probes[] = {
        {chart.GreenMass(), chart.Population(), HistoryChart::kGreenMass,
         [](const HistorySample& s) { return double(s.GreenFuelSum); }},
        {chart.BlueMass(), chart.Population(), HistoryChart::kBlueMass,
         [](const HistorySample& s) { return double(s.BlueFuelSum); }},
        {chart.BlueCount(), chart.Population(), HistoryChart::kBlueCount,
         [](const HistorySample& s) { return double(s.BlueCount); }},
        {chart.BestFF(), chart.Selection(), HistoryChart::kBestFF,
         [](const HistorySample& s) { return double(s.BestFF); }},
        {chart.Carnivores(), chart.Selection(), HistoryChart::kCarnivores,
         [](const HistorySample& s) { return 100.0 * (0.9 - 0.008 * (s.Iteration / 10)); }},
    };
    for (const Probe& p : probes) {
        QCOMPARE(p.series->count(), int(samples.size()));
        for (size_t i = 0; i < samples.size(); ++i) {
            QCOMPARE(p.series->at(int(i)).x(), double(samples[i].Iteration));
            // A relative bound, since the samples hold floats and the series doubles. It works
            // because none of the ramps reaches zero.
            QVERIFY(std::abs(p.series->at(int(i)).y() - p.value(samples[i])) <
                    1e-3 * p.value(samples[i]));
        }
        int checked = 0;
        for (int i = 10; i <= 90; i += 10) {
            // mapToPosition answers in the panel's own coordinates; adding the panel's position
            // gives scene coordinates, which are the pixels of the image.
            const QPointF at = p.owner->mapToPosition(p.series->at(i), p.series) + p.owner->pos();
            // Only where no other series of the panel passes close by.
            bool alone = true;
            // Points with the same index share their x within a panel, so the vertical distance is
            // enough. Within 8 pixels another line could cover the colour that is looked for.
            for (const Probe& other : probes)
                if (other.series != p.series && other.owner == p.owner) {
                    const QPointF there =
                        other.owner->mapToPosition(other.series->at(i), other.series);
                    alone = alone && std::abs(there.y() + other.owner->pos().y() - at.y()) > 8;
                }
            if (!alone) continue;
            QVERIFY2(ColourNear(image, at, p.colour),
                     qPrintable(p.series->name() + " at " + QString::number(i)));
            ++checked;
        }
        // Skipped points must not empty the test: of the nine places tried, at least three have to
        // be checked for each series.
        QVERIFY2(checked >= 3, qPrintable(p.series->name()));
    }
}

void HistoryTest::longHistoriesKeepTheirPeaks() {
    std::vector<HistorySample> samples(100000);
    // Green stays between 1000 and 1006, so the two samples changed below are the only extremes,
    // each one sample wide. Plain skipping of samples would most likely lose them.
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i].Iteration = int64_t(i);
        samples[i].GreenFuelSum = float(1000 + i % 7);
        samples[i].BestFF = i < 50000 ? 0.0f : 5000.0f;  // 0 has no place on a log axis
    }
    samples[77777].GreenFuelSum = 123456.0f;
    samples[88888].GreenFuelSum = 3.0f;
    HistoryChart chart;
    chart.Show(samples, 500);
    const QList<QPointF> green = chart.GreenMass()->points();
    // 500 pixels may give up to 1000 points, two per column, which leaves room for the lowest and
    // the highest value of each.
    QVERIFY(green.size() <= 1000);
    double low = 1e30, high = 0;
    for (const QPointF& p : green) low = std::min(low, p.y()), high = std::max(high, p.y());
    QCOMPARE(high, 123456.0);
    QCOMPARE(low, 3.0);
    QCOMPARE(green.front().x(), 0.0);
    // Points stay in order of time, not of value, and a sample that is both lowest and highest of
    // its stretch may appear only once.
    for (int i = 1; i < green.size(); ++i) QVERIFY(green[i].x() > green[i - 1].x());
    for (const QPointF& p : chart.BestFF()->points()) QVERIFY(p.y() > 0 && p.x() >= 50000);
    // No scene has taken over the two panels here, so the test deletes them itself, after the last
    // use of their series.
    delete chart.Population();
    delete chart.Selection();
}

void HistoryTest::menusOfferRecordingAndTheChart() {
    MainWindowUnderTest t;
    QAction* record = t.Action(t.window->FileMenu(), "Записать видео...");
    QAction* chart = t.Action(t.window->ViewMenu(), "График всей истории");
    // The pointer is tested first, so a renamed menu entry fails the check instead of crashing it.
    QVERIFY(record && record->isCheckable() && !record->isChecked());
    QVERIFY(chart);
}

void HistoryTest::recordingHoldsEveryDisplayedFrameOfTheFieldView() {
    MainWindowUnderTest t;
    auto* recording = t.window->findChild<VideoRecording*>();
    QVERIFY(recording);
    const QString path = t.dir.filePath("run.webm");
    // Stands in for the file dialog, which would wait for a user; ShowError below likewise
    // collects its texts in a list.
    recording->ChooseFile = [&] { return path; };
    QStringList errors;
    recording->ShowError = [&](const QString& text) { errors << text; };
    QAction* record = recording->Action();

    t.Run(5);  // before the recording: not in the file
    // The same action starts and stops the recording. The second trigger must also complete the
    // file, since it is read back further down.
    record->trigger();
    QVERIFY(recording->Recording() && record->isChecked());
    const int displayed = t.Run(12);
    // Copied before the later frames redraw the view, so it can be compared with the last frame in
    // the file.
    const Picture last = ViewsOf(t.world).FieldView;
    record->trigger();
    QVERIFY(!recording->Recording() && !record->isChecked());
    t.Run(3);  // after it: not in the file either
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
    QVERIFY(displayed > 0);

    int frames = 0;
    Picture decoded;
    VideoInfo info;
    std::string error;
    QVERIFY2(ReadVideo(
                 path.toStdString(), info,
                 [&](int, const Picture& p) {
                     // Each frame replaces the one before, so the last one is left when the
                     // reading ends.
                     ++frames, decoded = p;
                     return true;
                 },
                 error),
             error.c_str());
    QCOMPARE(info.Codec, std::string("vp9"));
    QCOMPARE(frames, displayed);
    QCOMPARE(decoded.Width(), kViewSide);
    int close = 0;
    for (int y = 0; y < kViewSide; ++y)
        for (int x = 0; x < kViewSide; ++x) {
            const uint32_t a = last.At(x, y), b = decoded.At(x, y);
            int worst = 0;
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
            close += worst <= 40;
        }
    // Not an exact match: 97 of 100 pixels must be within 40 in every channel.
    QVERIFY2(close >= kViewSide * kViewSide * 97 / 100, qPrintable(QString::number(close)));

    // A file that cannot be made: a message, and no recording.
    recording->ChooseFile = [&] { return t.dir.filePath("no/such/folder/x.mp4"); };
    // Triggering a checkable action checks it at once, so after the failure the recording has to
    // uncheck it again.
    record->trigger();
    QVERIFY(!recording->Recording() && !record->isChecked());
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].contains("no/such/folder/x.mp4"));
}

void HistoryTest::chartWindowFollowsTheRunAndStartsAgainAfterAReset() {
    MainWindowUnderTest t;
    auto* log = t.window->findChild<HistoryLog*>();
    QVERIFY(log);
    const int before = t.Run(8);  // kept although the chart was not open yet
    // One sample for each displayed frame, not for each frame run.
    QCOMPARE(int(log->Samples().size()), before);
    log->Action()->trigger();
    HistoryChartWindow* shown = log->ChartWindow();
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(shown->windowTitle(), QString("График всей истории"));
    QCOMPARE(shown->Chart().BlueCount()->count(), before);

    const int more = t.Run(6);
    QCOMPARE(int(log->Samples().size()), before + more);
    // The log grows during the run, but the open chart may catch up later, so its count is polled
    // for up to two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(shown->Chart().GreenMass()->count(), before + more, 2000);
    QCOMPARE(int64_t(shown->Chart().GreenMass()->points().back().x()),
             log->Samples().back().Iteration);

    QVERIFY(t.model->UserClick("bReset"));
    const int afterReset = t.Run(4);
    // The earlier samples must be gone: the count covers the frames after the reset alone, and the
    // first of them is iteration 0.
    QCOMPARE(int(log->Samples().size()), afterReset);
    QCOMPARE(log->Samples().front().Iteration, int64_t(0));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(HistoryTest)
#include "history_qttest.moc"
