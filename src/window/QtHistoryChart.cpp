/*
 * Turns a list of history samples into two stacked Qt charts and can draw them into a PNG or SVG
 * file. The constructor builds the charts once, with their series and axes; after that Show only
 * swaps the points and resets the ranges, so the same object can be redrawn as a history grows.
 * Each series passes through Envelope, which limits its points by a column count. For a file,
 * WriteHistoryChart puts both charts into a scene, fills them and renders that scene through a
 * painter, all inside a widget application.
 */
#include "window/QtHistoryChart.h"

#include <QBuffer>
#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QLogValueAxis>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <functional>

#include "window/QtOffscreenApp.h"

namespace ambrel {
namespace {

using Value = std::function<double(const HistorySample&)>;

// Compares the last four characters with `ending` after lowering A to Z only, so "Run.PNG" matches
// ".png". A path of four characters or fewer gives an empty tail, so a bare ".svg" is refused.
bool HasEnding(const std::string& path, const char* ending) {
    std::string tail = path.size() > 4 ? path.substr(path.size() - 4) : "";
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return tail == ending;
}

// The lowest and the highest point of each stretch of samples, in frame order;
// a log axis cannot show values of 0 or below, so they are left out there.
QList<QPointF> Envelope(const std::vector<HistorySample>& samples, const Value& value, int columns,
                        bool positiveOnly) {
    QList<QPointF> points;
    // Up to two samples per column are taken one by one, as are all of them when columns is 0.
    // Above that the length is rounded up so that there are at most `columns` stretches: 5000
    // samples in 1200 columns give (5000 + 1199) / 1200 = 5, so 1000 stretches and at most 2000
    // points.
    const size_t stretch = columns > 0 && samples.size() > 2 * size_t(columns)
                               ? (samples.size() + size_t(columns) - 1) / size_t(columns)
                               : 1;
    for (size_t start = 0; start < samples.size(); start += stretch) {
        const size_t end = std::min(samples.size(), start + stretch);
        // `end` stands for "nothing found yet", since no index in the stretch can equal it.
        size_t low = end, high = end;
        for (size_t i = start; i < end; ++i) {
            const double v = value(samples[i]);
            if (positiveOnly && !(v > 0.0)) continue;
            if (low == end || v < value(samples[low])) low = i;
            if (high == end || v > value(samples[high])) high = i;
        }
        if (low == end) continue;
        // The smaller index goes first, so the line keeps running forward whether the low or the
        // high came earlier. A sample that is both gives a single point.
        for (size_t i : {std::min(low, high), std::max(low, high)}) {
            points.append(QPointF(double(samples[i].Iteration), value(samples[i])));
            if (low == high) break;
        }
    }
    return points;
}

// Starts from 0, so an empty list gives 0 and Show falls back to its minimum axis height.
double Largest(const QList<QPointF>& points) {
    double top = 0.0;
    for (const QPointF& p : points) top = std::max(top, p.y());
    return top;
}

// The series has to be in the chart before Attach links it to axes: Qt refuses to attach an axis
// to a series without a chart.
QLineSeries* AddSeries(QChart* chart, const QString& name, QColor colour) {
    auto* series = new QLineSeries(chart);
    series->setName(name);
    series->setPen(QPen(colour, 2.0));
    chart->addSeries(series);
    return series;
}

QValueAxis* FrameAxis(QChart* chart) {
    auto* axis = new QValueAxis(chart);
    axis->setTitleText(QStringLiteral("кадр (Iteration)"));
    axis->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axis, Qt::AlignBottom);
    return axis;
}

// A chart lists its axes in the order they were added, and Show finds them again by position and
// casts them statically. The order of the SideAxis calls and the Axis type chosen there must
// therefore match the indices and casts in Show.
template <class Axis>
Axis* SideAxis(QChart* chart, const QString& title, Qt::Alignment side, QColor colour) {
    auto* axis = new Axis(chart);
    axis->setTitleText(title);
    axis->setTitleBrush(colour);
    axis->setLabelsColor(colour);
    chart->addAxis(axis, side);
    return axis;
}

void Attach(QLineSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    series->attachAxis(x);
    series->attachAxis(y);
}

QChart* NewChart(const QString& title) {
    auto* chart = new QChart();
    chart->setTitle(title);
    chart->setBackgroundRoundness(0);
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    chart->legend()->setAlignment(Qt::AlignTop);
    return chart;
}

QByteArray SvgBytes(QGraphicsScene& scene, QSize size) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setResolution(96);  // a pixel of the drawing is a CSS pixel in a browser
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("Ambrel2"));
    QPainter painter(&svg);
    scene.render(&painter, QRectF(QPointF(0, 0), size), scene.sceneRect());
    // QSvgGenerator completes the document when painting ends, so the buffer is read only after
    // this.
    painter.end();
    return buffer.data();
}

}  // namespace

bool IsChartPath(const std::string& path) {
    return HasEnding(path, ".png") || HasEnding(path, ".svg");
}

HistoryChart::HistoryChart() {
    population_ = NewChart(QStringLiteral("Население"));
    greenMass_ = AddSeries(population_, QStringLiteral("масса зеленых"), kGreenMass);
    blueMass_ = AddSeries(population_, QStringLiteral("масса синих"), kBlueMass);
    blueCount_ = AddSeries(population_, QStringLiteral("число синих"), kBlueCount);
    QValueAxis* frames = FrameAxis(population_);
    auto* mass = SideAxis<QValueAxis>(population_, QStringLiteral("масса, ед. топлива"),
                                      Qt::AlignLeft, QColor(0, 0, 0));
    auto* count = SideAxis<QValueAxis>(population_, QStringLiteral("синих, особей"), Qt::AlignRight,
                                       kBlueCount.darker(130));
    mass->setLabelFormat(QStringLiteral("%.0f"));
    count->setLabelFormat(QStringLiteral("%.0f"));
    // Both masses share the left axis, which makes their heights comparable; the count has its own
    // scale on the right.
    Attach(greenMass_, frames, mass);
    Attach(blueMass_, frames, mass);
    Attach(blueCount_, frames, count);

    selection_ = NewChart(QStringLiteral("Отбор"));
    bestFF_ = AddSeries(selection_, QStringLiteral("BestFF"), kBestFF);
    carnivores_ = AddSeries(selection_, QStringLiteral("доля хищничества синих"), kCarnivores);
    frames = FrameAxis(selection_);
    auto* fitness = SideAxis<QLogValueAxis>(selection_, QStringLiteral("BestFF, возраст × масса"),
                                            Qt::AlignLeft, kBestFF);
    fitness->setBase(10.0);
    fitness->setLabelFormat(QStringLiteral("%.0e"));
    auto* share = SideAxis<QValueAxis>(selection_, QStringLiteral("доля хищничества, %"),
                                       Qt::AlignRight, kCarnivores);
    // A percentage has a fixed scale, so Show leaves this axis alone.
    share->setRange(0.0, 100.0);
    share->setLabelFormat(QStringLiteral("%.0f"));
    Attach(bestFF_, frames, fitness);
    Attach(carnivores_, frames, share);
    // Gives the empty charts their starting ranges. It has to come last, since Show uses the
    // series and axes made above.
    Show({}, 0);
}

// The samples must be in frame order, because the first and the last of them set the frame range.
// The envelopes stay in local lists because the vertical ranges below are computed from them.
void HistoryChart::Show(const std::vector<HistorySample>& samples, int columns) {
    auto green = Envelope(
        samples, [](const HistorySample& s) { return double(s.GreenFuelSum); }, columns, false);
    auto blue = Envelope(
        samples, [](const HistorySample& s) { return double(s.BlueFuelSum); }, columns, false);
    auto count = Envelope(
        samples, [](const HistorySample& s) { return double(s.BlueCount); }, columns, false);
    auto fitness = Envelope(
        samples, [](const HistorySample& s) { return double(s.BestFF); }, columns, true);
    auto share = Envelope(
        samples, [](const HistorySample& s) { return s.CarnivorePercent(); }, columns, false);
    greenMass_->replace(green);
    blueMass_->replace(blue);
    blueCount_->replace(count);
    bestFF_->replace(fitness);
    carnivores_->replace(share);

    double first = samples.empty() ? 0.0 : double(samples.front().Iteration);
    double last = samples.empty() ? 1.0 : double(samples.back().Iteration);
    // A range of zero width cannot be drawn: a single sample at frame 500 gets 500 to 501.
    if (last <= first) last = first + 1.0;
    for (QChart* chart : {population_, selection_}) {
        auto* frames = static_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
        frames->setRange(first, last);
        // Widens the range to round tick values, so the axis may begin before the first frame and
        // end after the last.
        frames->applyNiceNumbers();
    }
    const auto vertical = population_->axes(Qt::Vertical);
    auto* massAxis = static_cast<QValueAxis*>(vertical[0]);
    auto* countAxis = static_cast<QValueAxis*>(vertical[1]);
    // Leaves 5% above the highest point: a peak of 2000 asks for 2100 before rounding. The minimum
    // of 1.0 keeps the range open when both masses are 0 throughout.
    massAxis->setRange(0.0, std::max(1.0, 1.05 * std::max(Largest(green), Largest(blue))));
    massAxis->applyNiceNumbers();
    countAxis->setRange(0.0, std::max(1.0, 1.05 * Largest(count)));
    countAxis->applyNiceNumbers();
    auto* fitnessAxis = static_cast<QLogValueAxis*>(selection_->axes(Qt::Vertical)[0]);
    // These stand when no sample has a positive BestFF. Otherwise values from 30 to 4500 give an
    // axis from 10 to 10000; when all are 100, both powers would be 2, so the upper one is raised
    // to 3 and the axis runs from 100 to 1000.
    double low = 1.0, high = 10.0;
    if (!fitness.isEmpty()) {
        low = high = fitness.front().y();
        for (const QPointF& p : fitness) low = std::min(low, p.y()), high = std::max(high, p.y());
    }
    // Whole powers of ten at both ends, so the labels fall on round values.
    fitnessAxis->setRange(
        std::pow(10.0, std::floor(std::log10(low))),
        std::pow(10.0, std::max(std::floor(std::log10(low)) + 1.0, std::ceil(std::log10(high)))));
}

// The scene takes ownership of both charts, so the pointers in `chart` must not be used once the
// scene is gone.
void LayOutHistoryChart(HistoryChart& chart, QGraphicsScene& scene, QSize size) {
    const qreal half = size.height() / 2.0;
    scene.setSceneRect(0, 0, size.width(), size.height());
    scene.setBackgroundBrush(Qt::white);
    scene.addItem(chart.Population());
    scene.addItem(chart.Selection());
    chart.Population()->setGeometry(QRectF(0, 0, size.width(), half));
    chart.Selection()->setGeometry(QRectF(0, half, size.width(), size.height() - half));
}

// The name is checked before anything is drawn or opened, so a wrong ending creates no file.
bool WriteHistoryChart(const std::vector<HistorySample>& samples, const std::string& path,
                       std::string& error, QSize size) {
    if (!IsChartPath(path)) {
        error = "Cannot write chart '" + path + "': the name must end in .png or .svg";
        return false;
    }
    // Qt Charts needs a QApplication.
    return WithOffscreenApp("Cannot draw the chart: the application has no widgets", error, [&] {
        QGraphicsScene scene;
        HistoryChart chart;
        LayOutHistoryChart(chart, scene, size);
        // The width in pixels is the column count: at the default 1200, a history of up to 2400
        // samples is not thinned out.
        chart.Show(samples, size.width());
        QFile file(QString::fromStdString(path));
        bool ok = false;
        if (HasEnding(path, ".svg")) {
            const QByteArray svg = SvgBytes(scene, size);
            ok = file.open(QIODevice::WriteOnly) && file.write(svg) == svg.size();
            // flush stands on the left so that it runs even after a short write; an error in
            // buffered data may show only here.
            ok = file.flush() && ok;
        } else {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            scene.render(&painter, QRectF(QPointF(0, 0), size), scene.sceneRect());
            painter.end();
            ok = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.flush();
        }
        if (!ok) error = "Cannot write chart '" + path + "': " + file.errorString().toStdString();
        return ok;
    });
}

}  // namespace ambrel
