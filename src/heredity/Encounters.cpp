#include "heredity/Encounters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "heredity/Creation.h"
#include "heredity/DrawBlock.h"
#include "heredity/Generation.h"
#include "heredity/RedrawBlocks.h"

namespace ambrel {
namespace {

constexpr uint8_t kGreenMutationTag = 60;
constexpr uint8_t kBlueMutationTag = 100;
constexpr uint32_t kBornMark = 0x00FFFFFF;

uint32_t GreenOf(uint32_t color) {
    return (color >> 8) & 0xFF;
}
uint32_t BlueOf(uint32_t color) {
    return color & 0xFF;
}

bool MarkedAgainstGreens(const World& world, int x, int y) {
    return world.Params.GreenOnMarks && (world.Bg.At(x, y) & 0x00FF0000u) > 0x00400000u;
}

void BlendMemory(Creature& a, const Creature& b, int32_t w) {
    for (int i = 0; i < kMemoryCount; ++i)
        a.Effectors[i] = static_cast<int8_t>(((64 - w) * a.Effectors[i] + w * b.Effectors[i]) / 64);
}

void ColorGreenChild(World& world, Creature& child, const Creature& a, int32_t w) {
    int32_t g = w * int32_t(GreenOf(a.Color));
    g += world.Random(31) - 15;
    g = std::clamp(g, 100, 200);
    child.Color = uint32_t(g) * 256u;
}

void Prey(World& world, Creature& a, Creature& b) {
    if (!(a.Fuel > 0.0f) || !world.Params.PredatorOn) return;
    const double c = a.Carnivory;
    const double f = b.Fuel;
    a.Fuel = float(double(a.Fuel) + f * c);
    const double left = (1.0 - c) * f;
    b.Fuel = left > 0.0 ? float(left) : 0.0f;
}

bool WillMate(World& world, const Creature& a, const Creature& b) {
    const double half = double(world.Params.RedFuelInit) / 2.0;
    if (double(a.Fuel) <= half || double(b.Fuel) <= half) return false;
    const int32_t d = world.Random(125);
    const int32_t drive =
        int32_t(a.Effectors[kEffReproduction]) + int32_t(b.Effectors[kEffReproduction]);
    return 8.0 * double(world.Params.RedChild) * double(drive) > double(d);
}

void JitterChild(World& world, Creature& child) {
    child.X = float(double(child.X) + double(world.Random(101) - 50) / 100.0);
    child.Y = float(double(child.Y) + double(world.Random(101) - 50) / 100.0);
}

void SetBlueChildCarnivory(World& world, Creature& child, const Creature& a) {
    if (!world.Params.PredatorOn) {
        child.Carnivory = 0.0f;
        return;
    }
    const double v = double(world.Random(200)) / 1000.0 + double(a.Carnivory) - 0.1;
    child.Carnivory = float(std::clamp(v, 0.0, 1.0));
}

// Red follows the parent's carnivory, green leans on the default gene's
// colour and on B's, blue follows A's.
void ColorBlueChild(World& world, Creature& child, const Creature& a, const Creature& b) {
    const auto red = static_cast<uint32_t>(Trunc(double(a.Carnivory) * 200.0 + 50.0));
    int32_t g = world.Random(150) + 50;
    g = (g + 2 * int32_t(GreenOf(child.Color)) + int32_t(GreenOf(b.Color))) / 4;
    int32_t blue = world.Random(21) + int32_t(BlueOf(a.Color)) - 10;
    blue = std::clamp(blue, 50, 255);
    child.Color = red * 65536u + uint32_t(g) * 256u + uint32_t(blue);
}

// The mutation test for one inherited weight, taken from parent; a mutated
// weight is redrawn and takes the fresh tag.
template <typename Draws>
void InheritWeight(Draws& draws, double mutationLimit, Creature& child, int r, int c,
                   const Creature& parent, uint8_t freshTag) {
    child.DnaTag[r][c] = parent.DnaTag[r][c] > 0 ? uint8_t(parent.DnaTag[r][c] - 1) : 0;
    int8_t v = parent.Dna[r][c];
    const auto m = int32_t(draws.Random(1000));
    if (mutationLimit > double(m)) {
        v = static_cast<int8_t>(int32_t(draws.Random(251)) - 125);
        child.DnaTag[r][c] = freshTag;
    }
    child.Dna[r][c] = v;
}

// Each weight from B when a draw over B's tag beats 128 w, else from A.
template <typename Draws>
void InheritGreenWeights(Draws& draws, float mutationValue, int32_t w, const Creature& a,
                         const Creature& b, Creature& child) {
    const double limit = 1000.0 * double(mutationValue);
    for (int r = 0; r < kDnaRows; ++r)
        for (int c = 0; c < kDnaCols; ++c) {
            const auto t = int32_t(draws.Random(100u * b.DnaTag[r][c]));
            const Creature& parent = t > 128 * w ? b : a;
            InheritWeight(draws, limit, child, r, c, parent, kGreenMutationTag);
        }
}

// Each weight from the parent with the larger tag, A on a tie.
const Creature& BlueParentOf(const Creature& a, const Creature& b, int r, int c) {
    return b.DnaTag[r][c] > a.DnaTag[r][c] ? b : a;
}

// Every weight and its decayed tag as BlueParentOf chooses, sixteen at a
// time, from weight from on: the larger tag is the chosen parent's, and on a
// tie A's.
void TakeBlueParentWeights(const Creature& a, const Creature& b, Creature& child, int from) {
    // Whole arrays through flat pointers, not their first rows.
    const auto* aTag = reinterpret_cast<const uint8_t*>(a.DnaTag);
    const auto* bTag = reinterpret_cast<const uint8_t*>(b.DnaTag);
    const auto* aDna = reinterpret_cast<const int8_t*>(a.Dna);
    const auto* bDna = reinterpret_cast<const int8_t*>(b.Dna);
    auto* tag = reinterpret_cast<uint8_t*>(child.DnaTag);
    auto* dna = reinterpret_cast<int8_t*>(child.Dna);
    int i = from;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1);
    for (; i + 16 <= kDnaSize; i += 16) {
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aTag + i));
        const __m128i bt = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bTag + i));
        const __m128i ad = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aDna + i));
        const __m128i bd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bDna + i));
        const __m128i larger = _mm_max_epu8(at, bt);
        const __m128i fromA = _mm_cmpeq_epi8(larger, at);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tag + i), _mm_subs_epu8(larger, one));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dna + i),
                         _mm_or_si128(_mm_and_si128(fromA, ad), _mm_andnot_si128(fromA, bd)));
    }
#endif
    for (; i < kDnaSize; ++i) {
        const bool fromB = bTag[i] > aTag[i];
        const uint8_t t = fromB ? bTag[i] : aTag[i];
        tag[i] = t > 0 ? uint8_t(t - 1) : 0;
        dna[i] = fromB ? bDna[i] : aDna[i];
    }
}

// The states s whose draw Random(1000) mutates a weight are exactly those
// below the returned limit: m = (s * 1000) >> 32 is below L just when s is
// below ceil(L * 2^32 / 1000), and the test limit > m holds for m below L.
uint64_t MutatingStates(double limit) {
    uint64_t mutating = 0;  // the values m in 0..999 that mutate
    if (limit >= 1000.0)
        mutating = 1000;
    else if (limit > 0.0)
        mutating = uint64_t(std::ceil(limit));
    return ((mutating << 32) + 999) / 1000;
}

// Above this share of mutating states, skipping to the next mutation costs
// more than testing 64 states at once.
constexpr uint64_t kDenseStates = (uint64_t(1) << 32) / 32;

// Bit k set when s[k] <= bound, for k in 0..63.
uint64_t AtMost64(const uint32_t* s, uint32_t bound) {
#if defined(__SSE2__)
    // SSE2 compares signed words: flipping the top bit orders unsigned ones.
    const __m128i flip = _mm_set1_epi32(int32_t(0x80000000u));
    const __m128i b = _mm_xor_si128(_mm_set1_epi32(int32_t(bound)), flip);
    const auto above = [&](int k) {
        const auto load = [&](int j) {
            return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j)), flip);
        };
        return _mm_packs_epi32(_mm_cmpgt_epi32(load(k), b), _mm_cmpgt_epi32(load(k + 4), b));
    };
    uint64_t hits = 0;
    for (int k = 0; k < 64; k += 16)
        hits |= uint64_t(uint16_t(~_mm_movemask_epi8(_mm_packs_epi16(above(k), above(k + 8)))))
                << k;
    return hits;
#else
    uint64_t hits = 0;
    for (int k = 0; k < 64; ++k)
        if (s[k] <= bound) hits |= uint64_t(1) << k;
    return hits;
#endif
}

// The states of a run of draws in which each weight's test (a state at most
// bound mutates) is followed by a redraw only when it passes. A state is a
// redraw exactly when the one before it is a passing test, so within a run
// of passing states tests and redraws alternate from the run's start, and a
// run of odd length is followed by a redraw: 64 states at a time by carries.
// Returns the redraw states of the block, given whether its first one is a
// redraw.
uint64_t RedrawStates(uint64_t pass, bool firstIsRedraw) {
    constexpr uint64_t kEven = 0x5555555555555555ull;
    constexpr uint64_t kOdd = ~kEven;
    const uint64_t first = firstIsRedraw ? 1u : 0u;
    const uint64_t x = pass & ~first;  // a redraw starts no run
    const uint64_t starts = x & ~(x << 1);
    const uint64_t evenCarries = x + (starts & kEven);
    const uint64_t oddCarries = x + (starts & kOdd);
    const uint64_t evenRuns = x & ~evenCarries;
    const uint64_t oddRuns = x & ~evenRuns;
    const uint64_t inside = (evenRuns & kOdd) | (oddRuns & kEven);
    const uint64_t after = (evenCarries & ~x & kOdd) | (oddCarries & ~x & kEven);
    return inside | after | first;
}

// The tests among a block's 64 states, given the states that pass and
// whether the first is a redraw; when the block holds the last weight's test
// (left weights to go), the tests end there. Returns the states the block
// uses: the last test's redraw, if it passes, is one of them.
// Inlined into callers built for the CPU's bit counting instruction or not.
inline __attribute__((always_inline)) size_t TestsOfBlock(uint64_t pass, bool firstIsRedraw,
                                                          uint32_t left, uint64_t& tests) {
    tests = ~RedrawStates(pass, firstIsRedraw);
    if (uint32_t(__builtin_popcountll(tests)) < left) return 64;
    uint64_t kept = tests;
    for (uint32_t k = 1; k < left; ++k) kept &= kept - 1;
    const int last = __builtin_ctzll(kept);
    tests &= last == 63 ? ~uint64_t(0) : (uint64_t(2) << last) - 1;
    return size_t(last) + 1 + ((pass >> last) & 1);
}

// Every weight's mutation test at one bound, as InheritWeight runs them one
// after the other; the weights and tags of mutated weights are redrawn.
// Inlined into callers built for the CPU's bit counting instruction or not.
inline __attribute__((always_inline)) void MutateAtBoundBody(Rng& rng, uint32_t bound, int8_t* dna,
                                                             uint8_t* tags, uint8_t freshTag) {
    constexpr size_t kChunk = 1024;
    alignas(64) uint32_t states[2 * kDnaSize + kChunk + 64];
    size_t filled = 0;
    size_t at = 0;  // the block's first state
    uint32_t weight = 0;
    bool firstIsRedraw = false;
    while (weight < uint32_t(kDnaSize)) {
        while (filled < at + 65) {
            NextStates(filled == 0 ? rng.Seed : states[filled - 1], states + filled, kChunk);
            filled += kChunk;
        }
        const uint64_t pass = AtMost64(states + at, bound);
        uint64_t tests;
        const size_t used = TestsOfBlock(pass, firstIsRedraw, uint32_t(kDnaSize) - weight, tests);
        // The i-th mutated weight's test follows i redraws, and the block's
        // first state when that is a redraw: its weight needs no count.
        uint32_t index = weight - (firstIsRedraw ? 1u : 0u);
        for (uint64_t hits = tests & pass; hits != 0; hits &= hits - 1, --index) {
            const auto q = uint32_t(__builtin_ctzll(hits));
            dna[index + q] = int8_t(int32_t((uint64_t(states[at + q + 1]) * 251u) >> 32) - 125);
            tags[index + q] = freshTag;
        }
        weight += uint32_t(__builtin_popcountll(tests));
        firstIsRedraw = used == 64 && ((pass & tests) >> 63) != 0;
        at += used;
    }
    if (at > 0) rng.Seed = states[at - 1];
}

#if defined(__x86_64__) || defined(__i386__)
// Built without AVX2 flags: runs only after the CPU check.
#define AMBREL_AVX2 __attribute__((target("avx2,bmi,popcnt")))

// Bit k set when flipped state s[k] is at most the flipped bound b, for k in
// 0..63 (signed compares order flipped words as unsigned ones).
AMBREL_AVX2 inline uint64_t AtMost64Avx2(const int32_t* s, __m256i b) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    uint64_t above = 0;
    for (int half = 0; half < 2; ++half) {
        __m256i gt[4];
        for (int v = 0; v < 4; ++v)
            gt[v] = _mm256_cmpgt_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * half + 8 * v)), b);
        // The packs interleave the 128-bit halves; the dword permute restores order.
        const __m256i bytes =
            _mm256_packs_epi16(_mm256_packs_epi32(gt[0], gt[1]), _mm256_packs_epi32(gt[2], gt[3]));
        above |= uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_permutevar8x32_epi32(bytes, order))))
                 << (32 * half);
    }
    return ~above;
}

// A block of MutateAtBoundAvx2 whose tests mostly pass, written whole: the
// draws of all 64 redraw states, and the passing tests as bytes, are
// gathered to their weights by the tests mask, and blended into the child.
// The child's weights and tags from weight on must hold 64 bytes.
AMBREL_AVX2 void RedrawDenseBlock(const int32_t* block, uint64_t pass, uint64_t tests, int8_t* dna,
                                  uint8_t* tags, uint8_t freshTag) {
    alignas(32) uint8_t fresh[64];
    alignas(32) uint8_t passes[64];
    FreshWeights(block + 1, 2, fresh);  // each test's redraw is the state after it
    BitsToBytes(pass, passes);
    alignas(32) uint8_t weights[72];
    alignas(32) uint8_t mutates[72];
    GatherBytes(fresh, tests, weights);
    GatherBytes(passes, tests, mutates);
    BlendWeights(weights, mutates, dna, tags, freshTag);
}

// Blocks with at least this many redraws are written whole.
constexpr int kDenseBlockRedraws = 12;

// MutateAtBoundBody with states made flipped (they follow the generator's
// own step: the multiplier is odd) and compared 8 at a time.
AMBREL_AVX2 void MutateAtBoundAvx2(Rng& rng, uint32_t bound, int8_t* dna, uint8_t* tags,
                                   uint8_t freshTag) {
    constexpr uint32_t kTopBit = 0x80000000u;
    constexpr size_t kChunk = 1024;
    // A window slid along the states: a block reads 65 from its first, and
    // a small window stays in the first-level cache beside the child.
    constexpr size_t kReach = 65;
    alignas(64) int32_t states[kChunk + kReach + 64];
    const __m256i flippedBound = _mm256_set1_epi32(int32_t(bound ^ kTopBit));
    size_t filled = 0;
    size_t at = 0;                       // the block's first state
    uint32_t last = rng.Seed ^ kTopBit;  // the flipped state before states[filled]
    uint32_t weight = 0;
    bool firstIsRedraw = false;
    while (weight < uint32_t(kDnaSize)) {
        if (filled < at + kReach) {
            const size_t keep = filled - at;
            std::memmove(states, states + at, keep * sizeof states[0]);
            at = 0;
            NextStates(last, reinterpret_cast<uint32_t*>(states + keep), kChunk);
            filled = keep + kChunk;
            last = uint32_t(states[filled - 1]);
        }
        const uint64_t pass = AtMost64Avx2(states + at, flippedBound);
        uint64_t tests;
        const size_t used = TestsOfBlock(pass, firstIsRedraw, uint32_t(kDnaSize) - weight, tests);
        const uint64_t redraws = tests & pass;
        if (__builtin_popcountll(redraws) >= kDenseBlockRedraws &&
            weight + 64 <= uint32_t(kDnaSize)) {
            RedrawDenseBlock(states + at, pass, tests, dna + weight, tags + weight, freshTag);
        } else {
            uint32_t index = weight - (firstIsRedraw ? 1u : 0u);  // as in MutateAtBoundBody
            for (uint64_t hits = redraws; hits != 0; hits &= hits - 1, --index) {
                const auto q = uint32_t(__builtin_ctzll(hits));
                const uint32_t redraw = uint32_t(states[at + q + 1]) ^ kTopBit;
                dna[index + q] = int8_t(int32_t((uint64_t(redraw) * 251u) >> 32) - 125);
                tags[index + q] = freshTag;
            }
        }
        weight += uint32_t(__builtin_popcountll(tests));
        firstIsRedraw = used == 64 && (redraws >> 63) != 0;
        at += used;
    }
    if (at > 0) rng.Seed = uint32_t(states[at - 1]) ^ kTopBit;
}

// TakeBlueParentWeights 32 weights at a time, as far as whole vectors go;
// returns the weights taken.
AMBREL_AVX2 int TakeBlueParentWeightsAvx2(const Creature& a, const Creature& b, Creature& child) {
    const auto* aTag = reinterpret_cast<const uint8_t*>(a.DnaTag);
    const auto* bTag = reinterpret_cast<const uint8_t*>(b.DnaTag);
    const auto* aDna = reinterpret_cast<const int8_t*>(a.Dna);
    const auto* bDna = reinterpret_cast<const int8_t*>(b.Dna);
    auto* tag = reinterpret_cast<uint8_t*>(child.DnaTag);
    auto* dna = reinterpret_cast<int8_t*>(child.Dna);
    const __m256i one = _mm256_set1_epi8(1);
    int i = 0;
    for (; i + 32 <= kDnaSize; i += 32) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aTag + i));
        const __m256i bt = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bTag + i));
        const __m256i ad = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aDna + i));
        const __m256i bd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bDna + i));
        const __m256i larger = _mm256_max_epu8(at, bt);
        const __m256i fromA = _mm256_cmpeq_epi8(larger, at);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(tag + i), _mm256_subs_epu8(larger, one));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dna + i), _mm256_blendv_epi8(bd, ad, fromA));
    }
    return i;
}

__attribute__((target("popcnt"))) void MutateAtBoundPopcnt(Rng& rng, uint32_t bound, int8_t* dna,
                                                           uint8_t* tags, uint8_t freshTag) {
    MutateAtBoundBody(rng, bound, dna, tags, freshTag);
}
#endif

// Machines without AVX2, and the tests beside the vector path.
void MutateAtBoundScalar(Rng& rng, uint32_t bound, int8_t* dna, uint8_t* tags, uint8_t freshTag) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool popcnt = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    if (popcnt) {
        MutateAtBoundPopcnt(rng, bound, dna, tags, freshTag);
        return;
    }
#endif
    MutateAtBoundBody(rng, bound, dna, tags, freshTag);
}

// The inheritance of InheritBlueWeightsFast, on the vector path or not.
void InheritBlueWeightsWith(bool vector, Rng& rng, float mutationValue, const Creature& a,
                            const Creature& b, Creature& child) {
    if (&child == &a || &child == &b) {
        InheritBlueWeightsPlain(rng, mutationValue, a, b, child);
        return;
    }
    int taken = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (vector) taken = TakeBlueParentWeightsAvx2(a, b, child);
#endif
    TakeBlueParentWeights(a, b, child, taken);
    const uint64_t mutating = MutatingStates(1000.0 * double(mutationValue));
    auto* dna = reinterpret_cast<int8_t*>(child.Dna);
    auto* tags = reinterpret_cast<uint8_t*>(child.DnaTag);
    if (mutating >= uint64_t(1) << 32) {  // every weight mutates
        std::memset(tags, kBlueMutationTag, kDnaSize);
        DrawBlock draws(rng);
        draws.Pairs(kDnaSize, [&dna](const uint32_t* states, uint32_t pairs) {
            RedrawWeights(states, pairs, dna);
            dna += pairs;
        });
        return;
    }
    if (mutating > kDenseStates) {
#if defined(__x86_64__) || defined(__i386__)
        if (vector) {
            MutateAtBoundAvx2(rng, uint32_t(mutating - 1), dna, tags, kBlueMutationTag);
            return;
        }
#endif
        MutateAtBoundScalar(rng, uint32_t(mutating - 1), dna, tags, kBlueMutationTag);
        return;
    }
    DrawBlock draws(rng);
    for (uint32_t i = 0;; ++i) {
        i += draws.SkipAtLeast(mutating, kDnaSize - i);
        if (i >= uint32_t(kDnaSize)) break;
        dna[i] = static_cast<int8_t>(int32_t(draws.Random(251)) - 125);
        tags[i] = kBlueMutationTag;
    }
}

}  // namespace

void InheritBlueWeightsPlain(Rng& rng, float mutationValue, const Creature& a, const Creature& b,
                             Creature& child) {
    const double limit = 1000.0 * double(mutationValue);
    for (int r = 0; r < kDnaRows; ++r)
        for (int c = 0; c < kDnaCols; ++c)
            InheritWeight(rng, limit, child, r, c, BlueParentOf(a, b, r, c), kBlueMutationTag);
}

// Every weight first comes from its parent as if unmutated; the draws then
// run straight through the states that do not mutate.
void InheritBlueWeightsFast(Rng& rng, float mutationValue, const Creature& a, const Creature& b,
                            Creature& child) {
#if defined(__x86_64__) || defined(__i386__)
    InheritBlueWeightsWith(HasAvx2Walks(), rng, mutationValue, a, b, child);
#else
    InheritBlueWeightsWith(false, rng, mutationValue, a, b, child);
#endif
}

void InheritBlueWeightsBlocks(Rng& rng, float mutationValue, const Creature& a, const Creature& b,
                              Creature& child) {
    InheritBlueWeightsWith(false, rng, mutationValue, a, b, child);
}

void InheritGreenWeightsPlain(Rng& rng, float mutationValue, int32_t w, const Creature& a,
                              const Creature& b, Creature& child) {
    InheritGreenWeights(rng, mutationValue, w, a, b, child);
}

void InheritGreenWeightsFast(Rng& rng, float mutationValue, int32_t w, const Creature& a,
                             const Creature& b, Creature& child) {
    DrawBlock draws(rng);
    InheritGreenWeights(draws, mutationValue, w, a, b, child);
}

void PairGreens(World& world, CreatureId a, CreatureId b) {
    const Settings& s = world.Params;
    const int32_t w = world.Random(64);
    BlendMemory(world[a], world[b], w);

    const double half = double(s.GreenFuelInit) / 2.0;
    if (double(world[a].Fuel) <= half || double(world[b].Fuel) <= half) return;
    const int32_t d = world.Random(10000);
    if (!(10000.0 * double(s.GreenChild) > double(d))) return;

    const double quarter = double(s.GreenFuelInit) / 4.0;
    world[a].Fuel = float(double(world[a].Fuel) - quarter);
    world[b].Fuel = float(double(world[b].Fuel) - quarter);

    const int cx = (world[a].CellX + world.Random(3) - 1) & s.FieldMask;
    const int cy = (world[a].CellY + world.Random(3) - 1) & s.FieldMask;
    if (MarkedAgainstGreens(world, cx, cy)) return;

    const CreatureId id = CreateCreature(world, cx, cy, kKindGreen, false, Protected{a, b});
    Creature& child = world[id];
    const Creature& pa = world[a];
    const Creature& pb = world[b];
    child.Carnivory = 0.0f;
    child.Generation = NextGeneration(std::min(pa.Generation, pb.Generation));
    ColorGreenChild(world, child, pa, w);
    InheritGreenWeightsFast(world.Rand, s.MutationValue, w, pa, pb, child);
}

namespace {

// Asks the second-level cache for the parents' bytes the inheritance reads:
// B's weights and tags and A's tags have not been touched this frame, and
// they arrive while the child is created.
void FetchParents(const Creature& a, const Creature& b) {
    const auto fetch = [](const void* from, size_t bytes) {
        const auto first = reinterpret_cast<uintptr_t>(from) & ~uintptr_t(63);
        for (uintptr_t line = first; line < reinterpret_cast<uintptr_t>(from) + bytes; line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(line), 0, 2);
    };
    fetch(b.Dna, sizeof b.Dna + sizeof b.DnaTag);
    fetch(a.DnaTag, sizeof a.DnaTag);
}

}  // namespace

void MeetBlues(World& world, CreatureId a, CreatureId b) {
    const Settings& s = world.Params;
    Prey(world, world[a], world[b]);
    if (!WillMate(world, world[a], world[b])) return;
    FetchParents(world[a], world[b]);

    const double half = double(s.RedFuelInit) / 2.0;
    world[a].Fuel = float(double(world[a].Fuel) - half);
    world[b].Fuel = float(double(world[b].Fuel) - half);

    // The inheritance below writes every weight and tag of the child.
    const CreatureId id =
        CreateBlueForInheritance(world, world[a].CellX, world[a].CellY, Protected{a, b});
    Creature& child = world[id];
    const Creature& pa = world[a];
    const Creature& pb = world[b];
    JitterChild(world, child);
    child.Generation = NextGeneration(pa.Generation);
    SetBlueChildCarnivory(world, child, pa);
    ColorBlueChild(world, child, pa, pb);
    world.Random(100);  // drawn and unused; the history depends on it
    InheritBlueWeightsFast(world.Rand, s.MutationValue, pa, pb, child);
    if (s.NoDirect) ClearDirectWeights(child);
    if (s.Born) world.Field.At(pa.CellX, pa.CellY) = kBornMark;
}

}  // namespace ambrel
