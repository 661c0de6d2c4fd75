#pragma once
#include <cstdint>

#include "world/World.h"

namespace ambrel {

// ScanBest's walk over the blues split among the world's workers: sets Best
// and BestFF and the largest Age and Fuel exactly as the walk in list order
// does. False, with nothing changed, when it does not run: no workers, a
// short list, or a list that the pool's hints do not follow.
bool ScanBestInParts(World& world, int32_t& largestAge, float& largestFuel);

}  // namespace ambrel
