#pragma once
#include "world/World.h"

namespace ambrel {

// Full redraw (true) or the graph step of a displayed frame (false).
void Redraw(World& world, bool full);
void AdvanceCursor(World& world);
void AutoScale(World& world);
void tbScaleChange(World& world);
void pbStatClick(World& world);
void FormPaint(World& world);

}  // namespace ambrel
