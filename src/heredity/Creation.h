#pragma once
#include "world/Store.h"

namespace ambrel {

// Makes a creature of the kind at cell (x, y) from DefaultGene, with every
// draw in order, and inserts it. keep names the records that the birth's
// parents hold, which the cap may not reuse.
CreatureId CreateCreature(World& world, int x, int y, int kind, bool exactCopy,
                          Protected keep = {});

// The mutating copy of a gene's weights and tags into c, drawing for every
// weight in row-major order: one draw after the other, and the same through a
// DrawBlock. Both leave the same record and generator; the tests hold them
// side by side.
void MutateGenePlain(Rng& rng, float mutationValue, const Creature& gene, Creature& c);
void MutateGeneFast(Rng& rng, float mutationValue, const Creature& gene, Creature& c);
// The fast form as machines without AVX2 run it (MutateGeneFast picks it there).
void MutateGeneBlocks(Rng& rng, float mutationValue, const Creature& gene, Creature& c);

// A blue made as CreateCreature makes it, but for its weights and tags, which
// the caller writes next (a mating's inheritance overwrites every one): the
// creation's draws are taken, in order, and their values left unread.
CreatureId CreateBlueForInheritance(World& world, int x, int y, Protected keep);

// The generator's steps of MutateGenePlain, writing nothing: where the
// mutating copy of the gene would leave it. Fast and Blocks as above.
void SkipGeneDrawsPlain(Rng& rng, float mutationValue, const Creature& gene);
void SkipGeneDrawsFast(Rng& rng, float mutationValue, const Creature& gene);
void SkipGeneDrawsBlocks(Rng& rng, float mutationValue, const Creature& gene);

// Zeroes the weights and tags from the senses straight to the effectors
// (rows and columns from kMemoryCount on), for the option without direct paths.
void ClearDirectWeights(Creature& c);

}  // namespace ambrel
