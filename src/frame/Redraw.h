#pragma once
#include <string>

#include "world/World.h"

namespace ambrel {

// Full redraw (true) or the graph step of a displayed frame (false). Both
// end with the scan for the best creature, which refreshes its view.
void Redraw(World& world, bool full);
// A scale's position changed: both scales are taken again, then a full redraw.
void tbScaleChange(World& world);
void pbStatClick(World& world);
void FormPaint(World& world);

// Replaces the background by the named file (see ReadBackground) and, when it
// was replaced, shows the field picture in the field view 1:1.
void LoadBackground(World& world, const std::string& fileName);

}  // namespace ambrel
