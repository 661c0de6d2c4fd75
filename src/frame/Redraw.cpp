/*
 * Fixes the order of the drawing steps for a full redraw and for a displayed frame, and keeps a
 * paint request from nesting inside the latter.
 */
#include "frame/Redraw.h"

#include "display/FieldPicture.h"
#include "display/Graph.h"
#include "environment/Background.h"
#include "heredity/Selection.h"

namespace ambrel {
namespace {

void FullRedraw(World& world) {
    DrawGraph(world);
    ScanBest(world, true);
}

void GraphStep(World& world) {
    if (world.Params.MarkErase && world.Params.Bg) FadeMarks(world);
    if (world.Params.MutateLoop) CycleMutation(world);
    ShowCounters(world);
    BlitField(world);
    ScanBest(world, true);
    PlotCurrentColumn(world);
    if (world.Params.ScaleAuto) AutoScale(world);
    // Restarts the count that RunFrame compares with its limit before autoscaling.
    world.TimerTicks = 0;
    // While this is set, a FormPaint reached from Pump returns at once, so no full redraw starts
    // inside this step.
    world.Painting = true;
    world.Front->Pump(world);
    world.Painting = false;
}

}  // namespace

void Redraw(World& world, bool full) {
    if (full)
        FullRedraw(world);
    else
        GraphStep(world);
}

void tbScaleChange(World& world) {
    ApplyScales(world);
    Redraw(world, true);
}

void pbStatClick(World& world) {
    ClearGraphHistory(world);
    Redraw(world, true);
}

void FormPaint(World& world) {
    if (!world.Painting) Redraw(world, true);
}

void LoadBackground(World& world, const std::string& fileName) {
    if (ReadBackground(world, fileName)) DrawFieldToView(world);
}

}  // namespace ambrel
