#pragma once
#include "core/MouseButton.h"
#include "world/World.h"

namespace ambrel {

// The start-up brain picture: white, with its top-left 112 x 36 in the face colour.
void MakeBrainPicture(World& world);
// Labels and the whole brain picture of Best, stretched 2 x 2 into BestView.
void ShowBest(World& world);
void pbBestDnaMouseDown(World& world, MouseButton button, int x, int y);

}  // namespace ambrel
