/*
 * Draws a graph that sweeps across its columns and wraps, with fitness, fuel and carnivore fuel
 * over lines for the peak and the inflows. World holds the histories, the cursor StatX and VScale,
 * while the picture and both scale positions lie in its Views. AutoScale judges the column
 * PlotCurrentColumn stored at StatX, so it belongs after that call and before AdvanceCursor.
 * ApplyScales sets VScale without redrawing, so older columns keep their former scale until
 * DrawGraph.
 */
#include "display/Graph.h"

#include <algorithm>
#include <cmath>

#include "core/NumberText.h"
#include "core/Random.h"
#include "display/Views.h"

namespace ambrel {
namespace {

constexpr uint32_t kBlack = 0x00000000;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kFitnessColor = 0x00C000C0;
constexpr uint32_t kPeakColor = 0x000000A0;
constexpr uint32_t kGreenInflowColor = 0x00008000;
constexpr uint32_t kTotalInflowColor = 0x00007070;
constexpr uint32_t kKindColor[2] = {0x0000FF00, 0x000080FF};

// A height h sits at row 140 - h. Heights off the graph, and undefined ones
// (a RedFuelInit of 0, a BestFF of -1 or less), are not drawn.
void Plot(World& world, int x, double height, uint32_t word) {
    // Tested first because casting a NaN or an infinity to int is undefined. Height 1 lands on the
    // bottom row, 139, and 140 on row 0; 0.9 truncates to 0, whose row 140 would be outside the
    // picture.
    if (!std::isfinite(height)) return;
    const double h = std::trunc(height);
    if (h < 1.0 || h > kGraphHeight) return;
    ViewsOf(world).GraphView.At(x, kGraphHeight - static_cast<int>(h)) = word;
}

double FuelHeight(const World& world, float value) {
    // Fuel counts in units of RedFuelInit; the inflows below share VScale but not that unit.
    return double(value) / double(world.VScale) / double(world.Params.RedFuelInit);
}

double InflowHeight(const World& world, float value) {
    return double(value) / double(world.VScale);
}

double FitnessHeight(float bestFF) {
    // The logarithm keeps a wide range of fitness on the graph, independent of VScale: 0 gives 0
    // and is not drawn, 100 gives about 23.1 and sits at row 117.
    return std::log(double(bestFF) + 1.0) * 5.0;
}

void PlotReferenceLines(World& world, int x) {
    Plot(world, x, FuelHeight(world, world.BlueMassPeak), kPeakColor);
    Plot(world, x, InflowHeight(world, world.Params.GreenInflow), kGreenInflowColor);
    Plot(world, x, InflowHeight(world, world.Params.TotalInflow), kTotalInflowColor);
}

void PlotKind(World& world, int x, int kind, uint32_t fuelWord, uint32_t carnWord) {
    Plot(world, x, FuelHeight(world, world.MassHistory[x][kind]), fuelWord);
    Plot(world, x, FuelHeight(world, world.CarnHistory[x][kind]), carnWord);
}

// The old points go with the current scales, so points drawn under other
// scales may stay until a full redraw.
void EraseColumn(World& world, int x) {
    for (int kind = 0; kind < 2; ++kind) {
        Plot(world, x, FitnessHeight(world.BestFFHistory[x]), kBlack);
        PlotKind(world, x, kind, kBlack, kBlack);
    }
}

void StoreColumn(World& world, int x) {
    world.BestFFHistory[x] = world.BestFF;
    for (int kind = 0; kind < 2; ++kind) {
        world.MassHistory[x][kind] = world.KindStats[kind].FuelSum;
        world.CarnHistory[x][kind] = world.KindStats[kind].CarnivoreFuelSum;
    }
}

void PlotColumn(World& world, int x) {
    Plot(world, x, FitnessHeight(world.BestFFHistory[x]), kFitnessColor);
    for (int kind = 0; kind < 2; ++kind) PlotKind(world, x, kind, kKindColor[kind], kRed);
}

// Clamping is the trackbar's; this only keeps the arithmetic inside int.
int TrackbarTarget(int64_t position) {
    return static_cast<int>(std::clamp<int64_t>(position, -1000000, 1000000));
}

void AutoTimeScale(World& world) {
    // At 20 ticks a position of 50 asks for 10; below 2 ticks it creeps up by one, and from 2 to
    // 10 ticks it rests.
    const int position = ViewsOf(world).TimeScalePosition;
    const int64_t ticks = world.TimerTicks;
    if (ticks > 10 && position >= 3)
        world.Front->ScaleWanted(world, Scale::Time, TrackbarTarget(position - 2 * ticks));
    else if (ticks < 2 && position < 150)
        world.Front->ScaleWanted(world, Scale::Time, position + 1);
}

// Reads its position only after the time scale moved: that move may redraw.
void AutoVerticalScale(World& world) {
    const int position = ViewsOf(world).ScalePosition;
    const auto& mass = world.MassHistory[world.StatX];
    const double a = FuelHeight(world, mass[0]);
    const double b = FuelHeight(world, mass[1]);
    // A lower position means a larger VScale and so lower points: from 50 to 48, VScale goes from
    // 126 to 141.608 and a height of 132 falls to about 117. Between 50 and 130 the scale rests.
    if (a > 130 || b > 130)
        world.Front->ScaleWanted(world, Scale::Vertical, position - 2);
    else if (mass[0] > 10.0 && a < 50 && b < 50)
        world.Front->ScaleWanted(world, Scale::Vertical, position + 1);
}

}  // namespace

void DrawGraph(World& world) {
    ViewsOf(world).GraphView.Fill(kBlack);
    for (int x = 0; x < kGraphColumns; ++x) PlotReferenceLines(world, x);
    for (int x = 0; x < kGraphColumns; ++x)
        for (int kind = 0; kind < 2; ++kind) {
            if (world.Params.Darvin)
                Plot(world, x, FitnessHeight(world.BestFFHistory[x]), kFitnessColor);
            PlotKind(world, x, kind, kKindColor[kind], kRed);
        }
}

void ShowCounters(World& world) {
    FrontEnd& front = *world.Front;
    front.Show(Readout::Fitness, FormatGrouped(world.BestFF));
    front.Show(Readout::Iteration, FormatGrouped(static_cast<double>(world.Iteration)));
    front.Show(Readout::BlueCount, FormatInt(world.BlueCount));
    front.Show(Readout::TotalCount, FormatInt(world.BlueTotal));
}

void PlotCurrentColumn(World& world) {
    const int x = world.StatX;
    Picture& graph = ViewsOf(world).GraphView;
    PlotReferenceLines(world, x);
    // Must precede StoreColumn, which overwrites the history that tells where the old points are.
    EraseColumn(world, x);
    graph.At(x, 0) = graph.At(x, 1) = kWhite;
    StoreColumn(world, x);
    const float blueFuel = world.KindStats[kKindBlue].FuelSum;
    // The peak line is already drawn here, so a new peak shows from the next column on.
    if (world.BlueMassPeak < blueFuel) world.BlueMassPeak = blueFuel;
    PlotColumn(world, x);
}

void AdvanceCursor(World& world) {
    Picture& graph = ViewsOf(world).GraphView;
    graph.At(world.StatX, 0) = graph.At(world.StatX, 1) = kBlack;
    world.StatX = (world.StatX + 1) % kGraphColumns;
}

void AutoScale(World& world) {
    AutoTimeScale(world);
    AutoVerticalScale(world);
}

void ApplyScales(World& world) {
    const Views& views = ViewsOf(world);
    // Positions 1 to 100 make this 99 to 0, so the cube fits in 32 bits. Position 50 gives a scale
    // of 126 and 100 gives 1, the smallest divisor the heights can meet.
    const int32_t down = 100 - views.ScalePosition;
    const double scale = double(down * down * down) / 1000.0 + 1.0;
    world.VScale = static_cast<float>(scale);
    const double x = views.TimeScalePosition / 100.0;
    world.FrameSkip = static_cast<int32_t>(Trunc(x * x * x * 1000.0));
    world.Front->Show(Readout::VerticalScale, "*" + FormatInt(Trunc(scale)));
    world.Front->Show(Readout::TimeScale, "*" + FormatInt(world.FrameSkip));
}

void ClearGraphHistory(World& world) {
    // Zeros plot nothing. BlueMassPeak stays, and so do the points in the picture until DrawGraph.
    for (auto& column : world.MassHistory) column.fill(0.0f);
    for (auto& column : world.CarnHistory) column.fill(0.0f);
    world.BestFFHistory.fill(0.0f);
    world.StatX = 1;
}

}  // namespace ambrel
