#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Random.h"

namespace ambrel {

#if defined(__x86_64__) || defined(__i386__)
// Whether the vector walks of creation and inheritance (built for AVX2, BMI
// and the bit counting instruction, each after this check) can run here.
inline bool HasAvx2Walks() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("popcnt");
    }();
    return supported;
}
#endif

// The generator's coming states, a block at a time, for the long draw loops
// of creation and inheritance. Every draw is the generator's own, in order;
// when the block goes, the generator is left at the last state drawn, as
// drawing one by one would have left it. Nothing else may draw from the
// generator while a block is alive.
//
// A loop whose draws mostly decide "no" asks for the next state that says
// yes: Random(n) < m holds just for the states below an exact limit, so runs
// of "no" are vector compares of states against limits.
//
// All inline, on purpose: as a local object whose address never escapes, its
// cursor stays in a register even though the loops store bytes everywhere.
class DrawBlock {
  public:
    explicit DrawBlock(Rng& rng) : rng_(rng) { Fill(rng.Seed); }
    ~DrawBlock() { rng_.Seed = next_ > 0 ? states_[next_ - 1] : before_; }
    DrawBlock(const DrawBlock&) = delete;
    DrawBlock& operator=(const DrawBlock&) = delete;

    // As Rng::Random(n).
    uint32_t Random(uint32_t n) {
        if (next_ == kSize) Fill(states_[kSize - 1]);
        return uint32_t((uint64_t(states_[next_++]) * n) >> 32);
    }

    // Draws while the state is at least limit, at most count times, then the
    // first state below limit if it comes within count. Returns how many
    // states were at least limit: count means none below limit was drawn.
    uint32_t SkipAtLeast(uint64_t limit, uint32_t count) {
        if (limit == 0) {
            Skip(count);
            return count;
        }
        const auto bound = uint32_t(std::min<uint64_t>(limit, uint64_t(1) << 32) - 1);
        return SkipWhile(count,
                         [bound](const uint32_t* s, int n) { return FirstAtOrBelow(s, bound, n); });
    }

    // The same with a bound of its own for each state: bounds[k] for the
    // k-th state drawn, which stops the skip when it is at most bounds[k].
    uint32_t SkipAbove(const uint32_t* bounds, uint32_t count) {
        return SkipWhile(count, [&bounds](const uint32_t* s, int n) {
            const int found = FirstAtOrBelow(s, bounds, n);
            bounds += found;
            return found;
        });
    }

    // 2 x count draws in pairs, handed to use(states, pairs) in runs of
    // consecutive states: for loops whose every step draws twice.
    template <typename Use>
    void Pairs(uint32_t count, Use&& use) {
        while (count > 0) {
            if (next_ == kSize) Fill(states_[kSize - 1]);
            const auto whole = uint32_t(kSize - next_) / 2;
            if (whole == 0) {  // the last state of the block and the first of the next
                uint32_t pair[2];
                pair[0] = states_[next_++];
                Fill(states_[kSize - 1]);
                pair[1] = states_[next_++];
                use(static_cast<const uint32_t*>(pair), 1u);
                --count;
                continue;
            }
            const uint32_t n = std::min(whole, count);
            use(static_cast<const uint32_t*>(&states_[next_]), n);
            next_ += int(2 * n);
            count -= n;
        }
    }

    // count draws whose values nobody reads.
    void Skip(uint32_t count) {
        while (count > 0) {
            if (next_ == kSize) Fill(states_[kSize - 1]);
            const int step = int(std::min<uint32_t>(count, uint32_t(kSize - next_)));
            next_ += step;
            count -= uint32_t(step);
        }
    }

  private:
    static constexpr int kSize = 512;

    // find(states, n) gives the offset of the first of the n states that
    // stops the skip, or n.
    template <typename Find>
    uint32_t SkipWhile(uint32_t count, Find&& find) {
        uint32_t skipped = 0;
        while (skipped < count) {
            if (next_ == kSize) Fill(states_[kSize - 1]);
            const int n = int(std::min<uint64_t>(kSize - next_, uint64_t(count - skipped)));
            const int found = find(&states_[next_], n);
            skipped += uint32_t(found);
            if (found < n) {
                next_ += found + 1;
                return skipped;
            }
            next_ += n;
        }
        return skipped;
    }

    // Offset of the first state at most its bound, or n.
    static int FirstAtOrBelow(const uint32_t* s, uint32_t bound, int n) {
        int k = 0;
#if defined(__SSE2__)
        // SSE2 compares signed words: flipping the top bit orders unsigned ones.
        const __m128i flip = _mm_set1_epi32(int32_t(0x80000000u));
        const __m128i b = _mm_xor_si128(_mm_set1_epi32(int32_t(bound)), flip);
        for (; k + 8 <= n; k += 8) {
            const __m128i above = _mm_packs_epi32(_mm_cmpgt_epi32(Load(s + k, flip), b),
                                                  _mm_cmpgt_epi32(Load(s + k + 4, flip), b));
            const int below = ~_mm_movemask_epi8(above) & 0xFFFF;
            if (below != 0) return k + __builtin_ctz(unsigned(below)) / 2;
        }
#endif
        for (; k < n; ++k)
            if (s[k] <= bound) return k;
        return n;
    }

    static int FirstAtOrBelow(const uint32_t* s, const uint32_t* bounds, int n) {
        int k = 0;
#if defined(__SSE2__)
        const __m128i flip = _mm_set1_epi32(int32_t(0x80000000u));
        for (; k + 8 <= n; k += 8) {
            const __m128i above =
                _mm_packs_epi32(_mm_cmpgt_epi32(Load(s + k, flip), Load(bounds + k, flip)),
                                _mm_cmpgt_epi32(Load(s + k + 4, flip), Load(bounds + k + 4, flip)));
            const int below = ~_mm_movemask_epi8(above) & 0xFFFF;
            if (below != 0) return k + __builtin_ctz(unsigned(below)) / 2;
        }
#endif
        for (; k < n; ++k)
            if (s[k] <= bounds[k]) return k;
        return n;
    }

#if defined(__SSE2__)
    static __m128i Load(const uint32_t* p, __m128i flip) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), flip);
    }
#endif

    // The kSize states after from.
    void Fill(uint32_t from) {
        NextStates(from, states_.data(), kSize);
        before_ = from;
        next_ = 0;
    }

    Rng& rng_;
    uint32_t before_ = 0;  // the state before states_[0]
    int next_ = 0;
    alignas(64) std::array<uint32_t, kSize> states_;
};

// The weight a Random(251) draw gives: -125..125.
inline int8_t FreshWeight(uint32_t state) {
    return int8_t(int32_t((uint64_t(state) * 251u) >> 32) - 125);
}

// dna[k] from the second state of each pair: the Random(251) of a weight
// whose mutation test (the first state) always passes. With kFlipped the
// states come with their top bit flipped, as the walks keep them.
template <bool kFlipped = false>
inline void RedrawWeights(const uint32_t* states, uint32_t pairs, int8_t* dna) {
    constexpr uint32_t kFlip = kFlipped ? 0x80000000u : 0u;
    uint32_t k = 0;
#if defined(__SSE2__)
    const __m128i range = _mm_set1_epi32(251);
    const __m128i offset = _mm_set1_epi32(125);
    const __m128i flip = _mm_set1_epi32(int32_t(kFlip));
    // Four weights from eight states: the odd states' draws, as 32-bit words.
    const auto four = [&](const uint32_t* s) {
        const __m128i lo =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), flip);
        const __m128i hi =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4)), flip);
        const __m128i drawLo = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(lo, 32), range), 32);
        const __m128i drawHi = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(hi, 32), range), 32);
        const __m128 both = _mm_shuffle_ps(_mm_castsi128_ps(drawLo), _mm_castsi128_ps(drawHi),
                                           _MM_SHUFFLE(2, 0, 2, 0));
        return _mm_sub_epi32(_mm_castps_si128(both), offset);
    };
    for (; k + 16 <= pairs; k += 16) {
        const uint32_t* s = states + 2 * k;
        const __m128i low = _mm_packs_epi32(four(s), four(s + 8));
        const __m128i high = _mm_packs_epi32(four(s + 16), four(s + 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dna + k), _mm_packs_epi16(low, high));
    }
#endif
    for (; k < pairs; ++k) dna[k] = FreshWeight(states[2 * k + 1] ^ kFlip);
}

}  // namespace ambrel
