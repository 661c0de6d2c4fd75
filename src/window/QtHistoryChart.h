#pragma once
#include <QColor>
#include <QSize>
#include <string>
#include <vector>

#include "display/HistorySample.h"

class QChart;
class QGraphicsScene;
class QLineSeries;
class QAbstractAxis;

namespace ambrel {

// The chart of a whole history: two panels over one frame axis, the
// populations (green and blue mass, blue count) above the selection (BestFF on
// a logarithmic scale, the carnivores' share of the blue mass).
class HistoryChart {
  public:
    static constexpr QColor kGreenMass{0, 150, 0};
    static constexpr QColor kBlueMass{20, 40, 230};
    static constexpr QColor kBlueCount{0, 175, 200};
    static constexpr QColor kBestFF{0, 0, 0};
    static constexpr QColor kCarnivores{220, 0, 0};

    // The charts belong to whoever shows them (a view or a scene) once handed over.
    HistoryChart();

    QChart* Population() const { return population_; }
    QChart* Selection() const { return selection_; }
    QLineSeries* GreenMass() const { return greenMass_; }
    QLineSeries* BlueMass() const { return blueMass_; }
    QLineSeries* BlueCount() const { return blueCount_; }
    QLineSeries* BestFF() const { return bestFF_; }
    QLineSeries* Carnivores() const { return carnivores_; }

    // Replaces every series by the samples. Long histories keep, per series,
    // the lowest and highest value of each of `columns` stretches of frames,
    // so that no peak is lost however many frames there are.
    void Show(const std::vector<HistorySample>& samples, int columns);

  private:
    QChart* population_ = nullptr;
    QChart* selection_ = nullptr;
    QLineSeries* greenMass_ = nullptr;
    QLineSeries* blueMass_ = nullptr;
    QLineSeries* blueCount_ = nullptr;
    QLineSeries* bestFF_ = nullptr;
    QLineSeries* carnivores_ = nullptr;
};

// The two panels laid out one above the other in a scene of the given size,
// as a chart file shows them.
void LayOutHistoryChart(HistoryChart& chart, QGraphicsScene& scene, QSize size);

// Writes the chart of the samples to a .png or .svg file. Creates an offscreen
// application when none exists. False and a message on failure.
bool WriteHistoryChart(const std::vector<HistorySample>& samples, const std::string& path,
                       std::string& error, QSize size = QSize(1200, 900));

bool IsChartPath(const std::string& path);  // ends in .png or .svg

}  // namespace ambrel
