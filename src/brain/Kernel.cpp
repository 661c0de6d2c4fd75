/*
 * Computes neuron sums, outputs and load with plain loops, and chooses between these and the AVX2
 * kernel. Each weight row is first summed against the receptors, then the sums are scaled, clamped
 * and added up by magnitude. Templates stack the stages, so the linear and sigmoid variants differ
 * only in the sum function passed in at the bottom.
 */
#include "brain/Kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "world/Slots.h"

namespace ambrel {
namespace {

void PlainLinear(const int8_t* receptors, const int8_t (*rows)[kDnaCols], int rowCount,
                 int32_t* sums) {
    for (int r = 0; r < rowCount; ++r) {
        int32_t s = 0;
        for (int c = 0; c < kWeightedCols; ++c) s += int32_t(rows[r][c]) * int32_t(receptors[c]);
        sums[r] = s;
    }
}

void PlainSigmoid(const int8_t* receptors, const int8_t (*rows)[kDnaCols], int rowCount,
                  int32_t* sums) {
    for (int r = 0; r < rowCount; ++r) {
        int32_t s = 0;
        // Each term is truncated before it is added, so dividing the total once could differ: x =
        // -5, w = 50 gives -1250 / 100 = -12.
        for (int c = 0; c < kWeightedCols; ++c) s += SigmTerm(receptors[c], rows[r][c]);
        sums[r] = s;
    }
}

// S / 112 / 8 with both divisions truncating equals S / 896 truncating.
int64_t PlainOutputs(const int32_t* sums, int count, int8_t* out) {
    int64_t load = 0;
    for (int i = 0; i < count; ++i) {
        // A sum of 895 gives 0, -1800 gives -2, and 200000 gives 223, clamped to 125.
        out[i] = static_cast<int8_t>(std::clamp(sums[i] / 896, -kNeuronLimit, kNeuronLimit));
        load += std::abs(sums[i]);
    }
    return load;
}

template <NeuronSumsFn Sums>
int64_t PlainNeurons(const int8_t* receptors, const int8_t (*rows)[kDnaCols], int rowCount,
                     int8_t* out) {
    int32_t sums[kDnaRows];
    int64_t load = 0;
    // In slices of at most kDnaRows rows, so any count fits the buffer.
    for (int first = 0; first < rowCount; first += kDnaRows) {
        const int n = std::min(kDnaRows, rowCount - first);
        Sums(receptors, rows + first, n, sums);
        load += PlainOutputs(sums, n, out + first);
    }
    return load;
}

template <NeuronsFn Neurons>
int64_t PlainBrain(int8_t* receptors, const int8_t (*rows)[kDnaCols], int64_t passes,
                   int8_t* effectors) {
    int64_t load = 0;
    if (passes > 0) {
        // A local buffer keeps the receptors unchanged until every memory row has read them.
        int8_t memory[kMemoryCount];
        load = passes * Neurons(receptors, rows, kMemoryCount, memory);
        std::memcpy(effectors, memory, kMemoryCount);
        // Must precede the remaining rows, which weigh these new values.
        std::memcpy(receptors, memory, kMemoryCount);
    }
    int8_t rest[kDnaRows - kMemoryCount];
    load += Neurons(receptors, rows + kMemoryCount, kDnaRows - kMemoryCount, rest);
    std::memcpy(effectors + kMemoryCount, rest, sizeof rest);
    return load;
}

// Entries match fields by position; linear and sigmoid ones share types, so a swapped pair would
// still compile.
const NeuronKernel kPlain{"plain",
                          PlainLinear,
                          PlainSigmoid,
                          PlainOutputs,
                          PlainNeurons<PlainLinear>,
                          PlainNeurons<PlainSigmoid>,
                          PlainBrain<PlainNeurons<PlainLinear>>,
                          PlainBrain<PlainNeurons<PlainSigmoid>>};

}  // namespace

const NeuronKernel& PlainKernel() {
    return kPlain;
}

const NeuronKernel& FastestKernel() {
    static const NeuronKernel& chosen = Avx2Kernel() ? *Avx2Kernel() : kPlain;
    return chosen;
}

}  // namespace ambrel
