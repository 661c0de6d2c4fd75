#pragma once
#include "world/World.h"

namespace ambrel {

// Feeding from the background, then the move: brain or random walk for a
// blue, a random step that marks may block for a green.
void MoveAndFeed(World& world, Creature& c);

}  // namespace ambrel
