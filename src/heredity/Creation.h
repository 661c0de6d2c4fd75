#pragma once
#include "world/Store.h"

namespace ambrel {

// Makes a creature of the kind at cell (x, y) from DefaultGene, with every
// draw in order, and inserts it. keep names the records that the birth's
// parents hold, which the cap may not reuse.
CreatureId CreateCreature(World& world, int x, int y, int kind, bool exactCopy,
                          Protected keep = {});

}  // namespace ambrel
