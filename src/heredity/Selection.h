#pragma once
#include "heredity/BestScan.h"
#include "world/World.h"

namespace ambrel {

// Returns false when the automatic save failed: the run must end at once.
bool DetectBest(World& world, CreatureId id);
// The scan is split among the world's workers from partsFrom blues on.
void ScanBest(World& world, bool refreshView, int32_t partsFrom = kBestScanPartsFrom);
void DecayBestFF(World& world);
void CycleMutation(World& world);
void ClearBest(World& world);

}  // namespace ambrel
