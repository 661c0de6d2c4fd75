#include "brain/Kernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <algorithm>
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
    unsigned Live = 0;    // bit i: run i holds a nonzero receptor
};

// A run of zero receptors adds nothing to a sum, with or without Sigm, and
// most turns of a small world see three such runs (empty views, no
// background view).
AMBREL_AVX2 inline void LoadInputs(const int8_t* receptors, Inputs& in, bool withAbs) {
#pragma GCC unroll 7
    for (int i = 0; i < kRuns; ++i) {
        in.X[i] = Widen16(receptors + 16 * i);
        if (withAbs) in.AbsX[i] = _mm256_abs_epi16(in.X[i]);
        in.Live |= unsigned(!_mm256_testz_si256(in.X[i], in.X[i])) << i;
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

// The eight rows' totals in one vector: fewer steps a row than two fours.
AMBREL_AVX2 inline __m256i HorizontalSum8(const __m256i (&a)[8]) {
    const __m256i low =
        _mm256_hadd_epi32(_mm256_hadd_epi32(a[0], a[1]), _mm256_hadd_epi32(a[2], a[3]));
    const __m256i high =
        _mm256_hadd_epi32(_mm256_hadd_epi32(a[4], a[5]), _mm256_hadd_epi32(a[6], a[7]));
    return _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20),
                            _mm256_permute2x128_si256(low, high, 0x31));
}

// Rows side by side keep the multipliers busy: eight at a time for the plain
// terms, four for Sigm's longer ones, the rest one by one. A run's test goes the same way for every
// row of a call, so its branch is predicted and a dead run costs next to nothing.
template <__m256i (*Run)(const int8_t*, const Inputs&, int), typename Sink>
AMBREL_AVX2 inline void SumRows(const Inputs& in, const int8_t (*rows)[kDnaCols], int rowCount,
                                Sink& sink) {
    const unsigned live = in.Live;
    int r = 0;
    if constexpr (Run == LinearRun)
        for (; r + 8 <= rowCount; r += 8) {
            __m256i a[8];
            for (auto& sum : a) sum = _mm256_setzero_si256();
#pragma GCC unroll 7
            for (int i = 0; i < kRuns; ++i) {
                if (!(live >> i & 1u)) continue;
#pragma GCC unroll 8
                for (int k = 0; k < 8; ++k) a[k] = _mm256_add_epi32(a[k], Run(rows[r + k], in, i));
            }
            sink.Eight(r, HorizontalSum8(a));
        }
    for (; r + 4 <= rowCount; r += 4) {
        __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
#pragma GCC unroll 7
        for (int i = 0; i < kRuns; ++i) {
            if (!(live >> i & 1u)) continue;
            a0 = _mm256_add_epi32(a0, Run(rows[r], in, i));
            a1 = _mm256_add_epi32(a1, Run(rows[r + 1], in, i));
            a2 = _mm256_add_epi32(a2, Run(rows[r + 2], in, i));
            a3 = _mm256_add_epi32(a3, Run(rows[r + 3], in, i));
        }
        sink.Four(r, HorizontalSum4(a0, a1, a2, a3));
    }
    for (; r < rowCount; ++r) {
        __m256i a = _mm256_setzero_si256();
#pragma GCC unroll 7
        for (int i = 0; i < kRuns; ++i)
            if (live >> i & 1u) a = _mm256_add_epi32(a, Run(rows[r], in, i));
        sink.One(r, HorizontalSum(a));
    }
}

// S / 896 truncated for four sums. |S| stays below 2^22 (112 terms of at
// most 128 * 128 * 128 / 100), so S is exact in a float, and this reciprocal
// (1/896 rounded up) truncates to the integer quotient, as the kernel test
// checks for every S of that range.
AMBREL_AVX2 inline __m128i DivideBy896(__m128i s) {
    const __m128 reciprocal = _mm_set1_ps(0x1.24924ap-10f);
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s), reciprocal));
}
AMBREL_AVX2 inline __m256i DivideBy896(__m256i s) {
    const __m256 reciprocal = _mm256_set1_ps(0x1.24924ap-10f);
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s), reciprocal));
}

// The sums themselves, as the kernel's first stage gives them.
struct SumsSink {
    int32_t* Sums;
    AMBREL_AVX2 void Eight(int r, __m256i v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(Sums + r), v);
    }
    AMBREL_AVX2 void Four(int r, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Sums + r), v);
    }
    AMBREL_AVX2 void One(int r, int32_t v) { Sums[r] = v; }
};

// Four outputs, or eight, clamped, still as 32-bit lanes.
AMBREL_AVX2 inline __m128i ClampedOutputs(__m128i sums) {
    return _mm_max_epi32(_mm_min_epi32(DivideBy896(sums), _mm_set1_epi32(kNeuronLimit)),
                         _mm_set1_epi32(-kNeuronLimit));
}
AMBREL_AVX2 inline __m256i ClampedOutputs(__m256i sums) {
    return _mm256_max_epi32(_mm256_min_epi32(DivideBy896(sums), _mm256_set1_epi32(kNeuronLimit)),
                            _mm256_set1_epi32(-kNeuronLimit));
}

// The outputs straight from the registers: the sums never go through memory,
// whose reloads would wait on the stores. The load fits in 32 bits for up to
// 500 rows of sums below 2^22. The memory neurons' sink also writes each
// output into the receptors and keeps its lanes, four a slot, for the
// inputs of the rows after them.
template <bool kMemory>
struct OutputsSink {
    int8_t* Out;
    int8_t* Receptors = nullptr;
    __m128i* Kept = nullptr;
    __m128i Load = _mm_setzero_si128();
    int64_t LoadOfOnes = 0;

    AMBREL_AVX2 void Eight(int r, __m256i v) {
        const __m256i magnitudes = _mm256_abs_epi32(v);
        Load = _mm_add_epi32(Load, _mm_add_epi32(_mm256_castsi256_si128(magnitudes),
                                                 _mm256_extracti128_si256(magnitudes, 1)));
        const __m256i q = ClampedOutputs(v);
        const __m128i low = _mm256_castsi256_si128(q), high = _mm256_extracti128_si256(q, 1);
        const __m128i words = _mm_packs_epi32(low, high);
        const __m128i bytes = _mm_packs_epi16(words, words);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + r), bytes);
        if constexpr (kMemory) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(Receptors + r), bytes);
            Kept[r / 4] = low;
            Kept[r / 4 + 1] = high;
        }
    }
    AMBREL_AVX2 void Four(int r, __m128i v) {
        Load = _mm_add_epi32(Load, _mm_abs_epi32(v));
        const __m128i q = ClampedOutputs(v);
        const __m128i words = _mm_packs_epi32(q, q);
        const int four = _mm_cvtsi128_si32(_mm_packs_epi16(words, words));
        std::memcpy(Out + r, &four, 4);
        if constexpr (kMemory) {
            std::memcpy(Receptors + r, &four, 4);
            Kept[r / 4] = q;
        }
    }
    AMBREL_AVX2 void One(int r, int32_t v) {
        LoadOfOnes += v < 0 ? -int64_t(v) : int64_t(v);
        const int32_t q = std::clamp(v / 896, -kNeuronLimit, kNeuronLimit);
        Out[r] = static_cast<int8_t>(q);
        if constexpr (kMemory) {
            Receptors[r] = static_cast<int8_t>(q);
            Kept[r / 4] = _mm_set1_epi32(q);
        }
    }
    AMBREL_AVX2 int64_t Total() const {
        __m128i t = _mm_hadd_epi32(Load, Load);
        t = _mm_hadd_epi32(t, t);
        return int64_t(_mm_cvtsi128_si32(t)) + LoadOfOnes;
    }
};

// The memory neurons' outputs become receptors 0..20 in the loaded inputs:
// runs 0 and 1, without reading back the bytes just stored.
static_assert(kMemoryCount == 21, "the memory outputs fill run 0 and five words of run 1");
AMBREL_AVX2 inline void TakeMemoryOutputs(const __m128i (&kept)[6], Inputs& in, bool withAbs) {
    const __m128i first = _mm_packs_epi32(kept[0], kept[1]);
    const __m128i second = _mm_packs_epi32(kept[2], kept[3]);
    const __m128i third = _mm_packs_epi32(kept[4], kept[5]);  // outputs 16..20, then 20 again
    in.X[0] = _mm256_set_m128i(second, first);
    in.X[1] = _mm256_inserti128_si256(
        in.X[1], _mm_blend_epi16(_mm256_castsi256_si128(in.X[1]), third, 0x1F), 0);
    in.Live &= ~3u;
    for (int i = 0; i < 2; ++i) {
        if (withAbs) in.AbsX[i] = _mm256_abs_epi16(in.X[i]);
        in.Live |= unsigned(!_mm256_testz_si256(in.X[i], in.X[i])) << i;
    }
}

AMBREL_AVX2 void Avx2Linear(const int8_t* receptors, const int8_t (*rows)[kDnaCols], int rowCount,
                            int32_t* sums) {
    Inputs in;
    LoadInputs(receptors, in, false);
    SumsSink sink{sums};
    SumRows<LinearRun>(in, rows, rowCount, sink);
}

AMBREL_AVX2 void Avx2Sigmoid(const int8_t* receptors, const int8_t (*rows)[kDnaCols], int rowCount,
                             int32_t* sums) {
    Inputs in;
    LoadInputs(receptors, in, true);
    SumsSink sink{sums};
    SumRows<SigmoidRun>(in, rows, rowCount, sink);
}

// The second stage alone, four sums at a time and the rest one by one.
AMBREL_AVX2 int64_t Avx2Outputs(const int32_t* sums, int count, int8_t* out) {
    OutputsSink<false> sink{out};
    int r = 0;
    for (; r + 4 <= count; r += 4)
        sink.Four(r, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + r)));
    for (; r < count; ++r) sink.One(r, sums[r]);
    return sink.Total();
}

AMBREL_AVX2 int64_t Avx2LinearNeurons(const int8_t* receptors, const int8_t (*rows)[kDnaCols],
                                      int rowCount, int8_t* out) {
    Inputs in;
    LoadInputs(receptors, in, false);
    OutputsSink<false> sink{out};
    SumRows<LinearRun>(in, rows, rowCount, sink);
    return sink.Total();
}

AMBREL_AVX2 int64_t Avx2SigmoidNeurons(const int8_t* receptors, const int8_t (*rows)[kDnaCols],
                                       int rowCount, int8_t* out) {
    Inputs in;
    LoadInputs(receptors, in, true);
    OutputsSink<false> sink{out};
    SumRows<SigmoidRun>(in, rows, rowCount, sink);
    return sink.Total();
}

// The memory rows and the rest in one call: the rest reads the memory
// outputs from registers, and every output goes straight into the record.
template <__m256i (*Run)(const int8_t*, const Inputs&, int)>
AMBREL_AVX2 int64_t Avx2Brain(int8_t* receptors, const int8_t (*rows)[kDnaCols], int64_t passes,
                              int8_t* effectors) {
    constexpr bool kSigm = Run == SigmoidRun;
    Inputs in;
    LoadInputs(receptors, in, kSigm);
    int64_t load = 0;
    if (passes > 0) {
        __m128i kept[6];
        OutputsSink<true> memory{effectors, receptors, kept};
        SumRows<Run>(in, rows, kMemoryCount, memory);
        load = passes * memory.Total();
        TakeMemoryOutputs(kept, in, kSigm);
    }
    OutputsSink<false> rest{effectors + kMemoryCount};
    SumRows<Run>(in, rows + kMemoryCount, kDnaRows - kMemoryCount, rest);
    return load + rest.Total();
}

const NeuronKernel kAvx2{"avx2",
                         Avx2Linear,
                         Avx2Sigmoid,
                         Avx2Outputs,
                         Avx2LinearNeurons,
                         Avx2SigmoidNeurons,
                         Avx2Brain<LinearRun>,
                         Avx2Brain<SigmoidRun>};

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
