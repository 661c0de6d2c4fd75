#pragma once
#include "world/World.h"

namespace ambrel {

// A is the creature whose turn it is, B its neighbour.
void PairGreens(World& world, CreatureId a, CreatureId b);
void MeetBlues(World& world, CreatureId a, CreatureId b);

// The weights of a child, drawing for every weight in row-major order: one
// draw after the other, and the same faster. Each pair leaves the same child
// and generator; the tests hold them side by side. w is the green pairing's
// blend draw.
void InheritBlueWeightsPlain(Rng& rng, float mutationValue, const Creature& a, const Creature& b,
                             Creature& child);
void InheritBlueWeightsFast(Rng& rng, float mutationValue, const Creature& a, const Creature& b,
                            Creature& child);
// The same without the AVX2 path, as machines without it run it.
void InheritBlueWeightsBlocks(Rng& rng, float mutationValue, const Creature& a, const Creature& b,
                              Creature& child);
void InheritGreenWeightsPlain(Rng& rng, float mutationValue, int32_t w, const Creature& a,
                              const Creature& b, Creature& child);
void InheritGreenWeightsFast(Rng& rng, float mutationValue, int32_t w, const Creature& a,
                             const Creature& b, Creature& child);

}  // namespace ambrel
