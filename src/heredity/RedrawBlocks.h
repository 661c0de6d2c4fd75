#pragma once
// Vector pieces of the walks that write a block of weights whole, built for
// AVX2: every caller carries the same target attribute and runs only after
// the CPU check.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#define AMBREL_REDRAW_AVX2 __attribute__((target("avx2,bmi,popcnt")))

namespace ambrel {

// For each byte of a mask, the shuffle that gathers the bytes under its set
// bits to the front; 0x80 (zero) fills the rest.
struct GatherTable {
    alignas(16) uint8_t Picks[256][8];
    constexpr GatherTable() : Picks() {
        for (int m = 0; m < 256; ++m) {
            int n = 0;
            for (int b = 0; b < 8; ++b)
                if (m >> b & 1) Picks[m][n++] = uint8_t(b);
            for (; n < 8; ++n) Picks[m][n] = 0x80;
        }
    }
};
inline constexpr GatherTable kGather;

// The bytes of from[0..63] under the set bits of mask, in order, to the front
// of to[0..71]; the bytes after them up to to[63] are zero.
AMBREL_REDRAW_AVX2 inline void GatherBytes(const uint8_t* from, uint64_t mask, uint8_t* to) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), _mm256_setzero_si256());
    size_t at = 0;
    for (int g = 0; g < 8; ++g) {
        const auto m = unsigned(mask >> (8 * g)) & 0xFFu;
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + 8 * g));
        const __m128i pick = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kGather.Picks[m]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + at), _mm_shuffle_epi8(bytes, pick));
        at += size_t(__builtin_popcount(m));
    }
}

// Eight draws of Random(251) - 125 from eight flipped states, as words.
AMBREL_REDRAW_AVX2 inline __m256i FreshWeights8(const int32_t* s) {
    const __m256i range = _mm256_set1_epi32(251);
    const __m256i raw = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)),
                                         _mm256_set1_epi32(int32_t(0x80000000u)));
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(raw, range), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(raw, 32), range);
    return _mm256_sub_epi32(_mm256_blend_epi32(even, odd, 0xAA), _mm256_set1_epi32(125));
}

// to[k] = the weight Random(251) - 125 draws from flipped state s[k], for
// k in 0..32 * halves - 1.
AMBREL_REDRAW_AVX2 inline void FreshWeights(const int32_t* s, int halves, uint8_t* to) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int half = 0; half < halves; ++half, s += 32) {
        const __m256i words =
            _mm256_packs_epi16(_mm256_packs_epi32(FreshWeights8(s), FreshWeights8(s + 8)),
                               _mm256_packs_epi32(FreshWeights8(s + 16), FreshWeights8(s + 24)));
        // The packs interleave the 128-bit halves; the dword permute restores order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32 * half),
                            _mm256_permutevar8x32_epi32(words, order));
    }
}

// Bit k of mask to byte k of to[0..63]: 0xFF when set, else 0.
AMBREL_REDRAW_AVX2 inline void BitsToBytes(uint64_t mask, uint8_t* to) {
    // Each byte takes its mask byte, then tests its own bit.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                            2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bits = _mm256_set1_epi64x(int64_t(0x8040201008040201ull));
    for (int half = 0; half < 2; ++half) {
        const __m256i m =
            _mm256_shuffle_epi8(_mm256_set1_epi32(int32_t(uint32_t(mask >> (32 * half)))), spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32 * half),
                            _mm256_cmpeq_epi8(_mm256_and_si256(m, bits), bits));
    }
}

// dna[k] = weights[k] and tags[k] = freshTag where take[k] is 0xFF, for k in
// 0..63; the other bytes are written back as they were.
AMBREL_REDRAW_AVX2 inline void BlendWeights(const uint8_t* weights, const uint8_t* take,
                                            int8_t* dna, uint8_t* tags, uint8_t freshTag) {
    const __m256i tag = _mm256_set1_epi8(int8_t(freshTag));
    for (int half = 0; half < 2; ++half) {
        auto* d = reinterpret_cast<__m256i*>(dna + 32 * half);
        auto* t = reinterpret_cast<__m256i*>(tags + 32 * half);
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(take + 32 * half));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 32 * half));
        _mm256_storeu_si256(d, _mm256_blendv_epi8(_mm256_loadu_si256(d), w, mask));
        _mm256_storeu_si256(t, _mm256_blendv_epi8(_mm256_loadu_si256(t), tag, mask));
    }
}

}  // namespace ambrel

#endif
