#include "brain/Kernel.h"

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
        for (int c = 0; c < kWeightedCols; ++c) s += SigmTerm(receptors[c], rows[r][c]);
        sums[r] = s;
    }
}

const NeuronKernel kPlain{"plain", PlainLinear, PlainSigmoid};

}  // namespace

const NeuronKernel& PlainKernel() {
    return kPlain;
}

const NeuronKernel& FastestKernel() {
    static const NeuronKernel& chosen = Avx2Kernel() ? *Avx2Kernel() : kPlain;
    return chosen;
}

}  // namespace ambrel
