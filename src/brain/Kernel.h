#pragma once
#include <cstdint>

#include "world/Creature.h"

namespace ambrel {

// Raw neuron sums S of rowCount consecutive weight rows against one receptor
// vector, over the weighted columns 0..111. The sums depend only on these two
// inputs, so they may be computed for many creatures apart from their turns.
using NeuronSumsFn = void (*)(const int8_t* receptors, const int8_t (*rows)[kDnaCols], int rowCount,
                              int32_t* sums);

// The neurons' outputs from count raw sums: S / 896 truncated and clamped to
// -125..125 into out[0..count-1]. Returns the sum of |S|, the brain load.
using NeuronOutputsFn = int64_t (*)(const int32_t* sums, int count, int8_t* out);
// Both stages at once: the outputs and load of rowCount rows.
using NeuronsFn = int64_t (*)(const int8_t* receptors, const int8_t (*rows)[kDnaCols], int rowCount,
                              int8_t* out);

// A whole brain's neurons, written into the record. With passes > 0 the
// memory neurons 0..20 come first, into effectors and receptors 0..20, their
// load counted passes times; then neurons 21..36 into effectors 21..36 from
// the receptors as they then stand. Returns the load.
using BrainFn = int64_t (*)(int8_t* receptors, const int8_t (*rows)[kDnaCols], int64_t passes,
                            int8_t* effectors);

struct NeuronKernel {
    const char* Name;
    NeuronSumsFn Linear;      // term w * x
    NeuronSumsFn Sigmoid;     // term |x| * (w * x) / 100, truncated toward zero
    NeuronOutputsFn Outputs;  // the step after the sums
    NeuronsFn LinearNeurons;  // Linear, then Outputs
    NeuronsFn SigmoidNeurons;
    BrainFn LinearBrain;  // LinearNeurons over the memory rows, then the rest
    BrainFn SigmoidBrain;
};

// The plain loops: the fallback and the reference every other kernel must
// match exactly.
const NeuronKernel& PlainKernel();
// The vectorised kernel, or nullptr when the CPU does not report AVX2.
const NeuronKernel* Avx2Kernel();
// The fastest kernel this CPU runs, chosen once.
const NeuronKernel& FastestKernel();

// One Sigm term, the plain way.
inline int32_t SigmTerm(int32_t x, int32_t w) {
    return (x < 0 ? -x : x) * (w * x) / 100;
}

}  // namespace ambrel
