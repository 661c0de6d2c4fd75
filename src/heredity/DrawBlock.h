#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Random.h"

namespace ambrel {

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
        return SkipWhile(count, [bound](const uint32_t* s, int n) { return FirstAtOrBelow(s, bound, n); });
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

}  // namespace ambrel
