#include "brain/Kernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#include "world/Slots.h"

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
#pragma GCC unroll 7
    for (int i = 0; i < kRuns; ++i) {
        in.X[i] = Widen16(receptors + 16 * i);
        if (withAbs) in.AbsX[i] = _mm256_abs_epi16(in.X[i]);
    }
}

// Run i of one row: eight partial sums of w * x.
AMBREL_AVX2 inline __m256i LinearRun(const int8_t* row, const Inputs& in, int i) {
    return _mm256_madd_epi16(Widen16(row + 16 * i), in.X[i]);
}

// |x| * p / 100 truncated, for p = w * x. The product is below 2^22 in
// magnitude, so it is exact in a float; multiplying by this reciprocal (two
// float steps above 0.01) truncates to the integer quotient for every such
// product, as the kernel test checks for every (x, w).
AMBREL_AVX2 inline __m256i DivideBy100(__m256i n) {
    const __m256 reciprocal = _mm256_set1_ps(0x1.47ae18p-7f);
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), reciprocal));
}

// Run i of one row: eight partial sums of |x| * (w * x) / 100 per term. The
// 16-bit product w * x is exact; |x| times it is formed in 32 bits from its
// low and high halves.
AMBREL_AVX2 inline __m256i SigmoidRun(const int8_t* row, const Inputs& in, int i) {
    const __m256i p = _mm256_mullo_epi16(Widen16(row + 16 * i), in.X[i]);
    const __m256i lo = _mm256_mullo_epi16(p, in.AbsX[i]);
    const __m256i hi = _mm256_mulhi_epi16(p, in.AbsX[i]);
    return _mm256_add_epi32(DivideBy100(_mm256_unpacklo_epi16(lo, hi)),
                            DivideBy100(_mm256_unpackhi_epi16(lo, hi)));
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

// Four rows side by side keep the multipliers busy; the rest one by one.
template <__m256i (*Run)(const int8_t*, const Inputs&, int)>
AMBREL_AVX2 inline void SumRows(const Inputs& in, const int8_t (*rows)[kDnaCols], int rowCount,
                                int32_t* sums) {
    int r = 0;
    for (; r + 4 <= rowCount; r += 4) {
        __m256i a0 = Run(rows[r], in, 0), a1 = Run(rows[r + 1], in, 0);
        __m256i a2 = Run(rows[r + 2], in, 0), a3 = Run(rows[r + 3], in, 0);
#pragma GCC unroll 7
        for (int i = 1; i < kRuns; ++i) {
            a0 = _mm256_add_epi32(a0, Run(rows[r], in, i));
            a1 = _mm256_add_epi32(a1, Run(rows[r + 1], in, i));
            a2 = _mm256_add_epi32(a2, Run(rows[r + 2], in, i));
            a3 = _mm256_add_epi32(a3, Run(rows[r + 3], in, i));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + r), HorizontalSum4(a0, a1, a2, a3));
    }
    for (; r < rowCount; ++r) {
        __m256i a = Run(rows[r], in, 0);
#pragma GCC unroll 7
        for (int i = 1; i < kRuns; ++i) a = _mm256_add_epi32(a, Run(rows[r], in, i));
        sums[r] = HorizontalSum(a);
    }
}

AMBREL_AVX2 void Avx2Linear(const int8_t* receptors, const int8_t (*rows)[kDnaCols], int rowCount,
                            int32_t* sums) {
    Inputs in;
    LoadInputs(receptors, in, false);
    SumRows<LinearRun>(in, rows, rowCount, sums);
}

AMBREL_AVX2 void Avx2Sigmoid(const int8_t* receptors, const int8_t (*rows)[kDnaCols], int rowCount,
                             int32_t* sums) {
    Inputs in;
    LoadInputs(receptors, in, true);
    SumRows<SigmoidRun>(in, rows, rowCount, sums);
}

// S / 896 truncated for eight sums. |S| stays below 2^22 (112 terms of at
// most 128 * 128 * 128 / 100), so S is exact in a float, and this reciprocal
// (1/896 rounded up) truncates to the integer quotient, as the kernel test
// checks for every S of that range.
AMBREL_AVX2 inline __m256i DivideBy896(__m256i s) {
    const __m256 reciprocal = _mm256_set1_ps(0x1.24924ap-10f);
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s), reciprocal));
}

// Eight sums at a time into a 40-byte buffer; its tail past count is unused.
// The per-call load fits in 32 bits: 37 sums below 2^22 each.
AMBREL_AVX2 int64_t Avx2Outputs(const int32_t* sums, int count, int8_t* out) {
    alignas(32) int32_t padded[40] = {};
    std::memcpy(padded, sums, sizeof(int32_t) * size_t(count));
    alignas(32) int8_t bytes[40];
    const __m256i limit = _mm256_set1_epi32(kNeuronLimit);
    const __m256i lower = _mm256_set1_epi32(-kNeuronLimit);
    __m256i load = _mm256_setzero_si256();
    for (int i = 0; i < count; i += 8) {
        const __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(padded + i));
        load = _mm256_add_epi32(load, _mm256_abs_epi32(s));
        const __m256i q = _mm256_max_epi32(_mm256_min_epi32(DivideBy896(s), limit), lower);
        // The eight clamped values fit a byte each: pack within the lanes, then
        // take the low four bytes of each lane.
        const __m256i words = _mm256_packs_epi32(q, q);
        const __m256i packed = _mm256_packs_epi16(words, words);
        const int lo = _mm_cvtsi128_si32(_mm256_castsi256_si128(packed));
        const int hi = _mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1));
        std::memcpy(bytes + i, &lo, 4);
        std::memcpy(bytes + i + 4, &hi, 4);
    }
    std::memcpy(out, bytes, size_t(count));
    return HorizontalSum(load);
}

const NeuronKernel kAvx2{"avx2", Avx2Linear, Avx2Sigmoid, Avx2Outputs};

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
const NeuronKernel* Avx2Kernel() {
    return nullptr;
}
}  // namespace ambrel

#endif
