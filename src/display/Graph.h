#pragma once
#include "world/World.h"

namespace ambrel {

// The whole graph from the stored history, with the scales as they stand.
void DrawGraph(World& world);
// The fitness, the frame counter and the counts, as readouts.
void ShowCounters(World& world);
// The column under the cursor: the old points erased, the world's stored and drawn.
void PlotCurrentColumn(World& world);
void AdvanceCursor(World& world);
// Asks the front end to move a scale the plotted column overflows or underuses.
void AutoScale(World& world);
// Takes both scales from their positions and shows them.
void ApplyScales(World& world);
// Forgets the stored history; the cursor goes back to column 1.
void ClearGraphHistory(World& world);

}  // namespace ambrel
