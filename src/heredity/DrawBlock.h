#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/Random.h"

namespace ambrel {

// The generator's coming states, a block at a time, for the long draw loops
// of creation and inheritance. The chain s -> a s + 1 is serial, but k steps
// make one affine map, so k interleaved chains fill a block about k times
// faster, and the loop's draws no longer wait on each other. Every draw is
// the generator's own, in order; when the block goes, the generator is left
// at the last state drawn, as drawing one by one would have left it. Nothing
// else may draw from the generator while a block is alive.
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
        uint32_t skipped = 0;
        while (skipped < count) {
            if (next_ == kSize) Fill(states_[kSize - 1]);
            const int end = int(std::min<uint64_t>(kSize, uint64_t(next_) + (count - skipped)));
            for (int i = next_; i < end; ++i)
                if (states_[i] < limit) {
                    skipped += uint32_t(i - next_);
                    next_ = i + 1;
                    return skipped;
                }
            skipped += uint32_t(end - next_);
            next_ = end;
        }
        return skipped;
    }

  private:
    static constexpr int kLanes = 8;
    static constexpr int kSize = 512;  // a multiple of kLanes
    static constexpr uint32_t kMultiplier = 134775813u;

    // n steps of the generator as one affine map s -> A s + C.
    struct Steps {
        uint32_t A = 1u;
        uint32_t C = 0u;
    };
    static constexpr Steps StepsOf(int n) {
        Steps step;
        for (int i = 0; i < n; ++i) {
            step.A *= kMultiplier;
            step.C = step.C * kMultiplier + 1u;
        }
        return step;
    }
    static constexpr std::array<Steps, kLanes> FirstSteps() {
        std::array<Steps, kLanes> steps{};
        for (int i = 0; i < kLanes; ++i) steps[i] = StepsOf(i + 1);
        return steps;
    }

    // The kSize states after from.
    void Fill(uint32_t from) {
        static constexpr std::array<Steps, kLanes> kFirst = FirstSteps();
        static constexpr Steps kLane = StepsOf(kLanes);
        for (int i = 0; i < kLanes; ++i) states_[i] = kFirst[i].A * from + kFirst[i].C;
        for (int i = kLanes; i < kSize; ++i) states_[i] = kLane.A * states_[i - kLanes] + kLane.C;
        before_ = from;
        next_ = 0;
    }

    Rng& rng_;
    uint32_t before_ = 0;  // the state before states_[0]
    int next_ = 0;
    alignas(64) std::array<uint32_t, kSize> states_;
};

}  // namespace ambrel
