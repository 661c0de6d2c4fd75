#pragma once
#include "world/World.h"

namespace ambrel {

// Stage 1: the receptor refresh before the memory passes (hunger, time,
// coordinates, view of creatures, background view, first memory refresh,
// the one random draw).
void RefreshReceptors(World& world, Creature& c);
// Writes the nine hearing slots from the blue neighbours' speech.
void HearNeighbours(World& world, Creature& c);
// One brain evaluation: receptors, memory passes, effectors, the step, its
// charge and the wrapped move. Adds to world.BrainLoad.
void EvaluateBrain(World& world, Creature& c);

}  // namespace ambrel
