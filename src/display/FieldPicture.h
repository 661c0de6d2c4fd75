#pragma once
#include "world/World.h"

namespace ambrel {

// Enters c in the Grid, lays its mark and draws it.
void CellUpdate(World& world, CreatureId id);
void RebuildField(World& world);
void ResizeFieldPicture(World& world);
// Shows the field picture in the field view, 1:1 or stretched to 511 x 511.
void BlitField(World& world);
// Copies the field picture 1:1 into the field view's top-left square.
void DrawFieldToView(World& world);

}  // namespace ambrel
