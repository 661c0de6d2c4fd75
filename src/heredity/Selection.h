#pragma once
#include "world/World.h"

namespace ambrel {

// Returns false when the automatic save failed: the run must end at once.
bool DetectBest(World& world, CreatureId id);
void ScanBest(World& world, bool refreshView);
void DecayBestFF(World& world);
void CycleMutation(World& world);
void ClearBest(World& world);

}  // namespace ambrel
