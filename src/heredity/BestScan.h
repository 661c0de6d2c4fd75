#pragma once
#include <cstdint>

#include "world/World.h"

namespace ambrel {

// ScanBest's walk over the blues split among the world's workers: sets Best
// and BestFF and the largest Age and Fuel exactly as the walk in list order
// does. False, with nothing changed, when it does not run: no workers, a
// short list, or a list that the pool's hints do not follow.
// Below this many blues the workers' start, and the records' trips to their
// cores and back, cost more than the walk saves: at 5 000 blues the split
// scan made whole frames 6 % slower.
constexpr int32_t kBestScanPartsFrom = 32768;

bool ScanBestInParts(World& world, int32_t& largestAge, float& largestFuel,
                     int32_t partsFrom = kBestScanPartsFrom);

}  // namespace ambrel
