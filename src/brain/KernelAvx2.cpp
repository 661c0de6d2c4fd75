#include "brain/Kernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Built without AVX2 flags: every function that uses it carries the target
// attribute and runs only after the CPU check.
#define AMBREL_AVX2 __attribute__((target("avx2")))

namespace ambrel {
namespace {

// 112 weighted columns as seven runs of 16 bytes widened to 16 bits. The
// 16-bit products are exact (|w * x| <= 16384), unlike the saturating
// byte-pair instruction, and pairs of them still fit in 32 bits.
constexpr int kRuns = kWeightedCols / 16;
static_assert(kRuns * 16 == kWeightedCols);

AMBREL_AVX2 inline __m256i Widen16(const int8_t* p) {
    return _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

struct Inputs {
    __m256i X[kRuns];     // receptors
    __m256i AbsX[kRuns];  // |receptors|, for Sigm
};

AMBREL_AVX2 inline void LoadInputs(const int8_t* receptors, Inputs& in, bool withAbs) {
    for (int i = 0; i < kRuns; ++i) {
        in.X[i] = Widen16(receptors + 16 * i);
        if (withAbs) in.AbsX[i] = _mm256_abs_epi16(in.X[i]);
    }
}

// Eight partial sums of one row, w * x.
AMBREL_AVX2 inline __m256i LinearRow(const int8_t* row, const Inputs& in) {
    __m256i acc = _mm256_madd_epi16(Widen16(row), in.X[0]);
    for (int i = 1; i < kRuns; ++i)
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(Widen16(row + 16 * i), in.X[i]));
    return acc;
}

// |x| * p / 100 truncated, for p = w * x. The product is below 2^22 in
// magnitude, so it is exact in a float; multiplying by this reciprocal (two
// float steps above 0.01) truncates to the integer quotient for every such
// product, as the kernel test checks for every (x, w).
AMBREL_AVX2 inline __m256i DivideBy100(__m256i n) {
    const __m256 reciprocal = _mm256_set1_ps(0x1.47ae18p-7f);
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), reciprocal));
}

// Eight partial sums of one row, |x| * (w * x) / 100 per term.
AMBREL_AVX2 inline __m256i SigmoidRow(const int8_t* row, const Inputs& in) {
    __m256i acc = _mm256_setzero_si256();
    for (int i = 0; i < kRuns; ++i) {
        const __m256i p = _mm256_mullo_epi16(Widen16(row + 16 * i), in.X[i]);
        const __m256i lo = _mm256_mullo_epi16(p, in.AbsX[i]);
        const __m256i hi = _mm256_mulhi_epi16(p, in.AbsX[i]);
        acc = _mm256_add_epi32(acc, DivideBy100(_mm256_unpacklo_epi16(lo, hi)));
        acc = _mm256_add_epi32(acc, DivideBy100(_mm256_unpackhi_epi16(lo, hi)));
    }
    return acc;
}

AMBREL_AVX2 inline int32_t HorizontalSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_hadd_epi32(s, s);
    s = _mm_hadd_epi32(s, s);
    return _mm_cvtsi128_si32(s);
}

// The four rows' totals in one vector, one reduction for all of them.
AMBREL_AVX2 inline __m128i HorizontalSum4(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i s = _mm256_hadd_epi32(_mm256_hadd_epi32(a, b), _mm256_hadd_epi32(c, d));
    return _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
}

template <__m256i (*Row)(const int8_t*, const Inputs&)>
AMBREL_AVX2 inline void SumRows(const Inputs& in, const int8_t (*rows)[kDnaCols], int rowCount,
                                int32_t* sums) {
    int r = 0;
    for (; r + 4 <= rowCount; r += 4) {
        const __m128i four = HorizontalSum4(Row(rows[r], in), Row(rows[r + 1], in),
                                            Row(rows[r + 2], in), Row(rows[r + 3], in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + r), four);
    }
    for (; r < rowCount; ++r) sums[r] = HorizontalSum(Row(rows[r], in));
}

AMBREL_AVX2 void Avx2Linear(const int8_t* receptors, const int8_t (*rows)[kDnaCols], int rowCount,
                            int32_t* sums) {
    Inputs in;
    LoadInputs(receptors, in, false);
    SumRows<LinearRow>(in, rows, rowCount, sums);
}

AMBREL_AVX2 void Avx2Sigmoid(const int8_t* receptors, const int8_t (*rows)[kDnaCols],
                             int rowCount, int32_t* sums) {
    Inputs in;
    LoadInputs(receptors, in, true);
    SumRows<SigmoidRow>(in, rows, rowCount, sums);
}

const NeuronKernel kAvx2{"avx2", Avx2Linear, Avx2Sigmoid};

}  // namespace

const NeuronKernel* Avx2Kernel() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported ? &kAvx2 : nullptr;
}

}  // namespace ambrel

#else

namespace ambrel {
const NeuronKernel* Avx2Kernel() { return nullptr; }
}  // namespace ambrel

#endif
