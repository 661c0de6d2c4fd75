#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "brain/Brain.h"

namespace ambrel {
namespace {

// Records of about 2 MB: below this the whole store stays in the caches.
constexpr int32_t kPrefetchFrom = 256;

// One wrap by FieldMask (not the side): a short step from inside 0..FieldMask
// stays inside.
float WrapOnce(float v, int32_t mask) {
    if (v > float(mask)) return float(double(v) - double(mask));
    if (v < 0.0f) return float(double(v) + double(mask));
    return v;
}

// The weights stream in from memory while the receptor refresh waits on the
// Grid and the background: every line the 4181 bytes touch.
void PrefetchWeights(const Creature& c) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(c.Dna) & ~uintptr_t(63);
    const uintptr_t last = reinterpret_cast<uintptr_t>(c.Dna) + sizeof c.Dna - 1;
    for (uintptr_t line = first; line <= last; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

}  // namespace

// S / 112 / 8 with both divisions truncating equals S / 896 truncating.
int8_t NeuronOutput(int32_t sum) {
    const int32_t s = sum / 896;
    return static_cast<int8_t>(std::clamp(s, -kNeuronLimit, kNeuronLimit));
}

BrainStep ComputeStep(const World& world, const Creature& c) {
    const Settings& set = world.Params;
    const int32_t right = c.Effectors[kEffRight], left = c.Effectors[kEffLeft];
    const int32_t down = c.Effectors[kEffDown], up = c.Effectors[kEffUp];
    const int32_t squares = right * right + left * left + down * down + up * up;
    float length = float(std::sqrt(double(squares)));
    if (set.Sigm)
        length = float(double(length) / double(std::abs(c.Effectors[kEffMemoryOne]) + 1) * 63.0);
    if (length < 1.0f) length = 1.0f;
    double slowdown = 1.0;
    if (set.Bg) {
        const uint32_t blue = world.Bg.At(c.CellX, c.CellY) & 0xFF;
        slowdown = 1.0 - double(blue) * double(set.KB) / 255.0;
    }
    return {float(slowdown * double(right - left) / double(length)),
            float(slowdown * double(down - up) / double(length))};
}

void ChargeAndMove(World& world, Creature& c, BrainStep step) {
    const double distance = std::fabs(double(step.Dx)) + std::fabs(double(step.Dy));
    c.Fuel = float(double(c.Fuel) - distance * double(world.Params.StepPrice));
    c.X = WrapOnce(float(double(c.X) + double(step.Dx)), world.Params.FieldMask);
    c.Y = WrapOnce(float(double(c.Y) + double(step.Dy)), world.Params.FieldMask);
}

void EvaluateBrain(World& world, Creature& c, const NeuronKernel& kernel) {
    // A small world stays in the caches, where asking for lines only costs.
    if (world.LiveCount >= kPrefetchFrom) {
        PrefetchSurroundings(world, c);
        PrefetchWeights(c);
    }
    RefreshReceptors(world, c);
    // Every memory pass reads the same receptors and so yields the same
    // outputs: one pass computes them, and each pass counts in the load.
    // Without passes the memory receptors take the memory outputs as they are.
    const Settings& set = world.Params;
    const int64_t passes = set.MemOn && set.MemSteps > 0 ? set.MemSteps : 0;
    if (passes == 0) std::memcpy(c.Receptors, c.Effectors, kMemoryCount);
    const BrainFn brain = set.Sigm ? kernel.SigmoidBrain : kernel.LinearBrain;
    world.BrainLoad += brain(c.Receptors, c.Dna, passes, c.Effectors);
    ChargeAndMove(world, c, ComputeStep(world, c));
}

void EvaluateBrain(World& world, Creature& c) {
    EvaluateBrain(world, c, FastestKernel());
}

}  // namespace ambrel
