/*
 * Checks the statistics graph: full redraw from history, the one-column step, the cursor, the
 * scale sliders and automatic scaling. SetUp picks scales at which fuel of h times RedFuelInit
 * plots at height h, so tests can name the rows they expect. Redraw(world, true) repaints from the
 * history arrays, while Redraw(world, false) stores the current KindStats and BestFF at column
 * StatX and plots them there. AdvanceCursor goes before the step when a new column is wanted.
 * Painting is set while the step pumps messages, and FormPaint draws nothing as long as it is.
 */
#include "display/Graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/Views.h"
#include "frame/Redraw.h"
#include "support/RecordingFrontEnd.h"

namespace ambrel {
namespace {

constexpr uint32_t kBlack = 0x00000000;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kAzure = 0x000080FF;
constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kPurple = 0x00C000C0;
constexpr uint32_t kPeak = 0x000000A0;
constexpr uint32_t kGreenInflow = 0x00008000;
constexpr uint32_t kTotalInflow = 0x00007070;
// Differs from the graph's colours above, so finding it again proves that the pixel was not
// repainted.
constexpr uint32_t kMarker = 0x00ABCDEF;

// Records what the graph step's pump point sees, and repaints the window
// from inside it as a real message loop may.
struct PumpWatcher : RecordingFrontEnd {
    void Pump(World& world) override {
        RecordingFrontEnd::Pump(world);
        paintingSeen = world.Painting;
        FormPaint(world);
    }
    bool paintingSeen = false;
};

// A fitness whose height ln(f + 1) x 5 lies half a row above h.
float FitnessAt(int h) {
    // Inverts the height formula. The half row keeps rounding from moving the point to a
    // neighbouring row; FitnessAt(30) is e^6.1 - 1, about 444.9.
    return static_cast<float>(std::exp((h + 0.5) / 5.0) - 1.0);
}

class GraphTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.Front = &host;
        world.Params.RedFuelInit = 500.0f;
        world.Params.GreenInflow = 60.0f;
        world.Params.TotalInflow = 70.0f;
        // Keeps a step from moving the scales that the expected heights rest on.
        world.Params.ScaleAuto = false;
        SetScales(100, 5);  // VScale 1
    }

    // Setting the positions alone leaves VScale and FrameSkip as they were; the change handler
    // derives both from them.
    void SetScales(int scale, int timeScale) {
        ViewsOf(world).ScalePosition = scale;
        ViewsOf(world).TimeScalePosition = timeScale;
        tbScaleChange(world);
    }

    // A fuel value that plots at height h with VScale 1.
    float FuelAt(int h) const { return h * world.Params.RedFuelInit; }
    // Height 140 is row 0 and height 1 is row 139. Height 0 would be row 140, just below the
    // plotted area.
    uint32_t At(int x, int h) const { return ViewsOf(world).GraphView.At(x, 140 - h); }
    // Counts rows 0 to 139, so a stray point anywhere in the column changes the total.
    int Lit(int x) const {
        int n = 0;
        for (int y = 0; y < 140; ++y) n += ViewsOf(world).GraphView.At(x, y) != kBlack;
        return n;
    }

    // Declared before world and so destroyed after it, which keeps world.Front valid for the
    // world's whole life.
    PumpWatcher host;
    World world;
};

// VScale is 1 + (100 - position)^3 / 1000: position 50 gives 1 + 125 = 126. FrameSkip is
// position^3 / 1000 cut to a whole number, so 9 gives 0.729 and hence 0, while 20 gives 8.
TEST_F(GraphTest, ScaleSlidersSetScalesAndLabels) {
    struct Vertical {
        int position;
        float vScale;
        const char* label;
    };
    for (const Vertical& v :
         {Vertical{100, 1.0f, "*1"}, {50, 126.0f, "*126"}, {1, 971.299f, "*971"}}) {
        SetScales(v.position, 5);
        EXPECT_EQ(world.VScale, v.vScale) << v.position;
        EXPECT_EQ(host.Text(Readout::VerticalScale), v.label);
    }
    struct Horizontal {
        int position, frameSkip;
    };
    for (const Horizontal& h : {Horizontal{1, 0},
                                {5, 0},
                                {9, 0},
                                {10, 1},
                                {20, 8},
                                {50, 125},
                                {100, 1000},
                                {200, 8000}}) {
        SetScales(50, h.position);
        EXPECT_EQ(world.FrameSkip, h.frameSkip) << h.position;
        EXPECT_EQ(host.Text(Readout::TimeScale), "*" + std::to_string(h.frameSkip));
    }
    // 70^3 / 1000 is 343, but a floating-point result just below that is cut to 342, so both are
    // accepted.
    SetScales(50, 70);
    EXPECT_TRUE(world.FrameSkip == 342 || world.FrameSkip == 343) << world.FrameSkip;
}

TEST_F(GraphTest, ScaleChangeRedrawsInFull) {
    ViewsOf(world).GraphView.At(3, 3) = kMarker;
    // Moves one slider through the front end instead of SetScales; position 40 gives 1 + 60^3 /
    // 1000 = 217.
    host.ScaleWanted(world, Scale::Vertical, 40);
    EXPECT_EQ(ViewsOf(world).GraphView.At(3, 3), kBlack);
    EXPECT_EQ(world.VScale, 217.0f);
}

TEST_F(GraphTest, FullRedrawPlotsHistoryOverReferenceLines) {
    world.BlueMassPeak = FuelAt(50);
    world.MassHistory[7] = {FuelAt(10), FuelAt(20)};
    world.CarnHistory[7] = {0.0f, FuelAt(5)};
    world.BestFFHistory[7] = FitnessAt(30);
    world.MassHistory[8] = {0.0f, FuelAt(50)};  // covers the peak line
    world.MassHistory[9] = {FuelAt(33), 0.0f};  // under the fitness point of kind 1
    world.BestFFHistory[9] = FitnessAt(33);
    ViewsOf(world).GraphView.At(512, 0) = kMarker;

    Redraw(world, true);

    EXPECT_EQ(At(7, 10), kGreen);
    EXPECT_EQ(At(7, 20), kAzure);
    EXPECT_EQ(At(7, 5), kRed);
    EXPECT_EQ(At(7, 30), kPurple);
    for (int x : {0, 7, 511}) {
        EXPECT_EQ(At(x, 50), kPeak);
        EXPECT_EQ(At(x, 60), kGreenInflow);
        EXPECT_EQ(At(x, 70), kTotalInflow);
    }
    // Four points and three reference lines. Column 0 has no history and keeps the lines alone.
    EXPECT_EQ(Lit(7), 7);
    EXPECT_EQ(Lit(0), 3);
    EXPECT_EQ(At(8, 50), kAzure);
    EXPECT_EQ(At(9, 33), kPurple);
    // Column 512 lies past the 512 history columns: the redraw clears it but draws neither points
    // nor lines there.
    EXPECT_EQ(Lit(512), 0);
    EXPECT_EQ(ViewsOf(world).GraphView.At(7, 0), kBlack);  // no cursor marks

    // With Darvin off a full redraw leaves fitness out, so the green point it covered at height 33
    // shows again.
    world.Params.Darvin = false;
    Redraw(world, true);
    EXPECT_EQ(At(7, 30), kBlack);
    EXPECT_EQ(At(9, 33), kGreen);
}

TEST_F(GraphTest, PointsWithoutAHeightOnTheGraphAreSkipped) {
    // Zero inflow takes both lines off the graph, so Lit counts points alone.
    world.Params.GreenInflow = world.Params.TotalInflow = 0.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 0 gives height 0, -1 gives minus infinity and -5 gives NaN. 1.3e12 gives 139.47 and so row
    // 1; 1.45e12 gives 140.01 and so row 0, the highest row there is.
    const float fitness[] = {0.0f, -1.0f, -5.0f, nan, inf, 1.3e12f, 1.45e12f};
    for (int x = 0; x < static_cast<int>(std::size(fitness)); ++x)
        world.BestFFHistory[x] = fitness[x];
    world.MassHistory[20] = {-FuelAt(3), 1e30f};
    world.MassHistory[21] = {nan, inf};
    world.MassHistory[22] = {FuelAt(140), FuelAt(141)};

    Redraw(world, true);

    for (int x = 0; x < 5; ++x) EXPECT_EQ(Lit(x), 0) << "fitness " << fitness[x];
    EXPECT_EQ(ViewsOf(world).GraphView.At(5, 1), kPurple);
    EXPECT_EQ(ViewsOf(world).GraphView.At(6, 0), kPurple);
    EXPECT_EQ(Lit(20), 0);
    EXPECT_EQ(Lit(21), 0);
    EXPECT_EQ(ViewsOf(world).GraphView.At(22, 0), kGreen);
    EXPECT_EQ(Lit(22), 1);

    // A zero divisor turns the fuels into NaN (0 / 0) and infinity (5 / 0), and the peak into
    // infinity. Such heights must be dropped before they become row numbers, since converting them
    // to an integer is undefined in C++.
    world.Params.RedFuelInit = 0.0f;
    world.MassHistory[23] = {0.0f, 5.0f};
    world.BlueMassPeak = 5.0f;
    Redraw(world, true);
    EXPECT_EQ(Lit(23), 0);
    EXPECT_EQ(Lit(6), 1);  // fitness does not depend on the fuel scale
}

// The click empties the history and puts the cursor on column 1, so the first AdvanceCursor and
// step draw column 2.
TEST_F(GraphTest, ClickThenStepDrawsColumnTwo) {
    for (int x = 0; x < 512; ++x) {
        world.MassHistory[x] = {FuelAt(10), FuelAt(20)};
        world.CarnHistory[x] = {FuelAt(1), FuelAt(2)};
        world.BestFFHistory[x] = FitnessAt(40);
    }
    world.StatX = 300;
    pbStatClick(world);
    EXPECT_EQ(world.StatX, 1);
    for (int x = 0; x < 512; ++x) {
        ASSERT_EQ(world.MassHistory[x][0] + world.MassHistory[x][1], 0.0f);
        ASSERT_EQ(world.CarnHistory[x][0] + world.CarnHistory[x][1] + world.BestFFHistory[x], 0.0f);
        ASSERT_EQ(Lit(x), 2) << x;  // the two inflow lines
    }

    world.KindStats[0] = {FuelAt(10), 0.0f, kNoCreature};
    world.KindStats[1] = {FuelAt(20), FuelAt(4), kNoCreature};
    world.BestFF = FitnessAt(30);
    world.Iteration = 1234567;
    world.BlueCount = 3;
    // Too large for 32 bits, so the total has to stay a wider integer up to its text. It is
    // printed without the group spaces that Iteration gets.
    world.BlueTotal = 10000000000;
    world.TimerTicks = 7;
    AdvanceCursor(world);
    Redraw(world, false);

    EXPECT_EQ(world.StatX, 2);
    EXPECT_EQ(ViewsOf(world).GraphView.At(2, 0), kWhite);
    EXPECT_EQ(ViewsOf(world).GraphView.At(2, 1), kWhite);
    EXPECT_EQ(ViewsOf(world).GraphView.At(1, 0), kBlack);
    EXPECT_EQ(At(2, 10), kGreen);
    EXPECT_EQ(At(2, 20), kAzure);
    EXPECT_EQ(At(2, 4), kRed);
    EXPECT_EQ(At(2, 30), kPurple);
    EXPECT_EQ(At(2, 60), kGreenInflow);
    EXPECT_EQ(Lit(1), 2);
    // The step paints its own column: the peak it has just raised puts no line in column 3.
    EXPECT_EQ(Lit(3), 2);
    EXPECT_EQ(world.MassHistory[2][1], FuelAt(20));
    EXPECT_EQ(world.CarnHistory[2][1], FuelAt(4));
    EXPECT_EQ(world.BestFFHistory[2], world.BestFF);
    EXPECT_EQ(world.BlueMassPeak, FuelAt(20));

    EXPECT_EQ(host.Text(Readout::Iteration), "1 234 567");
    EXPECT_EQ(host.Text(Readout::BlueCount), "3");
    EXPECT_EQ(host.Text(Readout::TotalCount), "10000000000");
    // 444.9 rounded and padded to five characters.
    EXPECT_EQ(host.Text(Readout::Fitness), "  445");
    // The step restarts the tick count by which AutoScale judges the pace.
    EXPECT_EQ(world.TimerTicks, 0);
    EXPECT_EQ(host.Pumps, 1);
    EXPECT_TRUE(host.paintingSeen);  // and the repaint inside the pump drew nothing
    EXPECT_FALSE(world.Painting);
}

TEST_F(GraphTest, StepErasesTheColumnsOldPointsBeforePlotting) {
    world.StatX = 40;
    world.MassHistory[40] = {FuelAt(60), FuelAt(25)};  // kind 0 on the green inflow line
    world.BestFFHistory[40] = FitnessAt(35);
    // Puts the old points on the graph, so the step has something to erase at heights 60, 25 and
    // 35.
    Redraw(world, true);
    ASSERT_EQ(At(40, 25), kAzure);
    world.KindStats[0].FuelSum = FuelAt(12);
    world.KindStats[1].FuelSum = FuelAt(22);
    world.BestFF = FitnessAt(36);
    world.Params.Darvin = false;  // the step plots fitness anyway

    Redraw(world, false);

    EXPECT_EQ(At(40, 25), kBlack);
    EXPECT_EQ(At(40, 35), kBlack);
    EXPECT_EQ(At(40, 60), kBlack);  // erasing may blank a reference pixel just drawn
    EXPECT_EQ(At(40, 70), kTotalInflow);
    EXPECT_EQ(At(40, 12), kGreen);
    EXPECT_EQ(At(40, 22), kAzure);
    EXPECT_EQ(At(40, 36), kPurple);
    EXPECT_EQ(At(41, 60), kGreenInflow);
}

TEST_F(GraphTest, StepRunsAutoScaleWhenOn) {
    world.Params.ScaleAuto = true;
    world.TimerTicks = 0;
    Redraw(world, false);
    // Zero ticks count as a fast display and move the time scale up from 5 by one.
    EXPECT_EQ(ViewsOf(world).TimeScalePosition, 6);
    EXPECT_EQ(ViewsOf(world).GraphView.At(0, 0), kBlack);  // the scale change redrew in full
}

TEST_F(GraphTest, CursorAdvancesAndWraps) {
    world.StatX = 511;
    ViewsOf(world).GraphView.At(511, 0) = ViewsOf(world).GraphView.At(511, 1) = kWhite;
    AdvanceCursor(world);
    EXPECT_EQ(world.StatX, 0);
    EXPECT_EQ(ViewsOf(world).GraphView.At(511, 0), kBlack);
    EXPECT_EQ(ViewsOf(world).GraphView.At(511, 1), kBlack);
}

// At 11 or 60 ticks a position above 2 drops by twice the ticks, but not below 1: 30 - 22 = 8 and
// 122 - 120 = 2. At 0 or 1 tick it rises by one, up to 150, and 5 ticks leave it alone.
TEST_F(GraphTest, AutoScaleFollowsTheDisplayPace) {
    struct Case {
        int ticks, from, to;
    };
    const Case cases[] = {{11, 30, 8}, {60, 3, 1}, {60, 121, 1},  {60, 122, 2},  {60, 2, 2},
                          {60, 1, 1},  {11, 2, 2}, {1, 149, 150}, {0, 150, 150}, {5, 40, 40}};
    for (const Case& c : cases) {
        SetScales(100, c.from);
        world.TimerTicks = c.ticks;
        AutoScale(world);
        EXPECT_EQ(ViewsOf(world).TimeScalePosition, c.to) << c.ticks << " ticks from " << c.from;
    }
    SetScales(100, 30);
    world.TimerTicks = 11;
    AutoScale(world);
    // Position 30 means FrameSkip 27 and position 8 means 0, so the new position was applied and
    // not just stored.
    EXPECT_EQ(world.FrameSkip, 0);
}

// a and b are the plotted heights of the two kinds. 131 in either lowers the position by 2, not
// below 1, which shrinks the plot. Both under 50 raise it by 1; a height of 50 does not.
TEST_F(GraphTest, AutoScaleFollowsTheCursorColumnsFuel) {
    struct Case {
        int from;
        double a, b;
        int to;
    };
    const Case cases[] = {{50, 131, 0, 48}, {50, 0, 131, 48}, {2, 131, 0, 1},   {1, 500, 0, 1},
                          {50, 20, 49, 51}, {50, 20, 50, 50}, {100, 60, 0, 100}};
    world.StatX = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.from << " a " << c.a << " b " << c.b);
        SetScales(c.from, 40);
        // Fuel per row of height: at position 50 it is 126 x 500 = 63000.
        const double unit = double(world.VScale) * world.Params.RedFuelInit;
        world.MassHistory[9] = {static_cast<float>(c.a * unit), static_cast<float>(c.b * unit)};
        // Five ticks leave the time scale alone, so a redraw here comes from the vertical scale.
        world.TimerTicks = 5;
        ViewsOf(world).GraphView.At(0, 0) = kMarker;
        AutoScale(world);
        EXPECT_EQ(ViewsOf(world).ScalePosition, c.to);
        // The marker survives when the position stays, so an unchanged scale costs no redraw.
        EXPECT_EQ(ViewsOf(world).GraphView.At(0, 0), c.to == c.from ? kMarker : kBlack);
    }
    SetScales(50, 40);
    world.MassHistory[9] = {10.0f, 0.0f};  // too little green to zoom in on
    AutoScale(world);
    EXPECT_EQ(ViewsOf(world).ScalePosition, 50);
}

TEST_F(GraphTest, WindowRepaintRedrawsOnlyOutsideTheStep) {
    ViewsOf(world).GraphView.At(0, 0) = kMarker;
    world.Painting = true;
    FormPaint(world);
    EXPECT_EQ(ViewsOf(world).GraphView.At(0, 0), kMarker);
    world.Painting = false;
    FormPaint(world);
    EXPECT_EQ(ViewsOf(world).GraphView.At(0, 0), kBlack);
}

}  // namespace
}  // namespace ambrel
