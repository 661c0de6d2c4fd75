#pragma once
#include "brain/Kernel.h"
#include "world/World.h"

namespace ambrel {

// Stage 1: the receptor refresh before the memory passes (hunger, time,
// coordinates, view of creatures, background view, first memory refresh,
// the one random draw).
void RefreshReceptors(World& world, Creature& c);
// Asks the caches for the Grid and background lines the refresh will read.
void PrefetchSurroundings(World& world, const Creature& c);
// Writes the nine hearing slots from the blue neighbours' speech.
void HearNeighbours(World& world, Creature& c);
// One brain evaluation: receptors, memory passes, effectors, the step, its
// charge and the wrapped move. Adds to world.BrainLoad.
void EvaluateBrain(World& world, Creature& c);
// The same with a chosen kernel for the neuron sums (tests, benchmarks).
void EvaluateBrain(World& world, Creature& c, const NeuronKernel& kernel);

// Stage 2, after the sums: a neuron's output from its raw sum S,
// S / 112 / 8 truncated and clamped to -125..125.
int8_t NeuronOutput(int32_t sum);

// Stage 3: the step from the movement effectors (32..35), and its charge
// and the once-wrapped move of X and Y.
struct BrainStep {
    float Dx = 0.0f;
    float Dy = 0.0f;
};
BrainStep ComputeStep(const World& world, const Creature& c);
void ChargeAndMove(World& world, Creature& c, BrainStep step);

}  // namespace ambrel
