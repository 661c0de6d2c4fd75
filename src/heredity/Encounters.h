#pragma once
#include "world/World.h"

namespace ambrel {

// A is the creature whose turn it is, B its neighbour.
void PairGreens(World& world, CreatureId a, CreatureId b);
void MeetBlues(World& world, CreatureId a, CreatureId b);

}  // namespace ambrel
