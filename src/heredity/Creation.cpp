#include "heredity/Creation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "heredity/DrawBlock.h"
#include "heredity/RedrawBlocks.h"

namespace ambrel {
namespace {

// A green's 4181 discarded draws, and a gene's draws when none can mutate.
constexpr RngSteps kGeneDraws = RngSteps::Of(kDnaSize);
constexpr uint8_t kFreshTag = 60;

void SkipGeneDraws(Rng& rng) {
    rng.Seed = kGeneDraws.Apply(rng.Seed);
}

void MakeGreen(World& world, Creature& c) {
    c.Fuel = world.Params.GreenFuelInit;
    SkipGeneDraws(world.Rand);  // 4181 x Random(201), values unused
    std::memset(c.Dna, 0, sizeof c.Dna);
}

void CopyDefaultGene(const Creature& gene, Creature& c) {
    std::memcpy(c.Dna, gene.Dna, sizeof c.Dna);
    const uint8_t* from = reinterpret_cast<const uint8_t*>(gene.DnaTag);
    uint8_t* to = reinterpret_cast<uint8_t*>(c.DnaTag);
    int i = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi8(1);
    for (; i + 16 <= kDnaSize; i += 16) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_subs_epu8(t, one));
    }
#endif
    for (; i < kDnaSize; ++i) to[i] = from[i] > 0 ? uint8_t(from[i] - 1) : 0;
}

// The highest state whose draw Random(1000 x tag) is below mutating (at
// least 1): t = (s n) >> 32 < m just when s n < m 2^32, so when s is below
// ceil(m 2^32 / n). Random(0) draws 0, which always mutates.
uint32_t MutationBound(uint32_t tag, uint64_t mutating) {
    const uint64_t n = 1000u * uint64_t(tag);
    if (n == 0 || mutating >= n) return 0xFFFFFFFFu;
    return uint32_t(((mutating << 32) + n - 1) / n - 1);
}

// The bounds of a gene at one mutation value. The default gene changes
// rarely, and the mutation value walks a cycle of some sixteen values, one
// step per displayed frame: the bounds of the last values met are kept for
// the last gene met, and a birth checks the tags (a memcmp) and the value.
// One cache per thread, as worlds may run side by side.
//
// Weights that mutate whatever they draw (tag 0, or a tag low for the
// mutation value) come in long runs, a whole gene after a reset; such a run
// is a plain redraw of every weight from every second state.
struct GeneBounds {
    struct Run {
        uint32_t Begin;
        uint32_t End;
        bool Always;  // every weight of the run mutates
    };
    bool Valid = false;
    uint64_t Mutating = 0;
    alignas(64) uint32_t Bounds[kDnaSize + 64];  // the padding is read, never used
    // The same with the top bit flipped, for signed compares.
    alignas(64) int32_t FlippedBounds[kDnaSize + 64];
    // The flipped bounds' top bytes: a state whose top byte differs from its
    // bound's is decided by that byte alone, 32 weights to a compare.
    alignas(64) int8_t TopBounds[kDnaSize + 64];
    std::vector<Run> Runs;
    // At the first weight of each 64-weight block of a mixed run: whether
    // most of its weights are expected to mutate. Such a block is walked
    // over the weights its draws leave alone, which are then the few: by a
    // count from kKeptForCount on, by a mutating copy, which also writes the
    // weights between the kept ones, from kKeptForCopy on.
    uint8_t WalkKept[kDnaSize] = {};
    bool AnyWalkKept = false;
};

struct BoundsCache {
    static constexpr int kValues = 20;  // more than the cycle's values
    uint8_t Tags[kDnaSize] = {};
    int Oldest = 0;
    GeneBounds Entries[kValues];
};

constexpr uint32_t kAlwaysMutates = 0xFFFFFFFFu;
constexpr uint32_t kTopBit = 0x80000000u;
constexpr uint32_t kShortestAlwaysRun = 16;  // shorter ones cost less as mixed weights

void AddMixedRun(GeneBounds& g, uint32_t begin, uint32_t end) {
    if (begin < end) g.Runs.push_back({begin, end, false});
}

void FindRuns(GeneBounds& g) {
    g.Runs.clear();
    uint32_t mixedBegin = 0;
    for (uint32_t i = 0; i < uint32_t(kDnaSize);) {
        uint32_t end = i;
        while (end < uint32_t(kDnaSize) && g.Bounds[end] == kAlwaysMutates) ++end;
        if (end - i >= kShortestAlwaysRun) {
            AddMixedRun(g, mixedBegin, i);
            g.Runs.push_back({i, end, true});
            mixedBegin = end;
        }
        i = end + 1;
    }
    AddMixedRun(g, mixedBegin, uint32_t(kDnaSize));
}

// A block walked either way gives the same draws; the choice only decides
// which of mutations and kept weights the walk steps through one by one.
constexpr uint8_t kKeptForCount = 1;
constexpr uint8_t kKeptForCopy = 2;
constexpr double kKeptCopyShare = 0.8;

void ChooseBlockWalks(GeneBounds& g) {
    g.AnyWalkKept = false;
    for (const GeneBounds::Run& run : g.Runs) {
        if (run.Always) continue;
        for (uint32_t w = run.Begin; w < run.End; w += 64) {
            const uint32_t end = std::min(run.End, w + 64);
            double expected = 0.0;
            for (uint32_t k = w; k < end; ++k)
                expected += (double(g.Bounds[k]) + 1.0) / 4294967296.0;
            const double share = expected / double(end - w);
            g.WalkKept[w] = share > kKeptCopyShare ? kKeptForCopy : share > 0.5 ? kKeptForCount : 0;
            g.AnyWalkKept |= g.WalkKept[w] != 0;
        }
    }
}

const GeneBounds& BoundsFor(const Creature& gene, uint64_t mutating) {
    thread_local std::unique_ptr<BoundsCache> held;
    if (!held) held = std::make_unique<BoundsCache>();
    BoundsCache& cache = *held;
    const auto* tags = reinterpret_cast<const uint8_t*>(gene.DnaTag);
    if (std::memcmp(cache.Tags, tags, kDnaSize) != 0) {
        for (GeneBounds& e : cache.Entries) e.Valid = false;
        std::memcpy(cache.Tags, tags, kDnaSize);
    }
    for (const GeneBounds& e : cache.Entries)
        if (e.Valid && e.Mutating == mutating) return e;
    GeneBounds& g = cache.Entries[cache.Oldest];
    cache.Oldest = (cache.Oldest + 1) % BoundsCache::kValues;
    uint32_t byTag[256];
    for (uint32_t t = 0; t < 256; ++t) byTag[t] = MutationBound(t, mutating);
    for (int i = 0; i < kDnaSize; ++i) g.Bounds[i] = byTag[tags[i]];
    for (int i = 0; i < kDnaSize; ++i) g.FlippedBounds[i] = int32_t(g.Bounds[i] ^ kTopBit);
    for (int i = 0; i < kDnaSize; ++i) g.TopBounds[i] = int8_t(g.FlippedBounds[i] >> 24);
    FindRuns(g);
    ChooseBlockWalks(g);
    g.Mutating = mutating;
    g.Valid = true;
    return g;
}

// The draws t below the returned bound mutate: for a whole t the test
// threshold > t holds exactly when t < ceil(threshold); NaN mutates nothing.
uint64_t MutatingDraws(double threshold) {
    constexpr double kAllDraws = 4294967296.0;  // no draw reaches 2^32
    if (!(threshold > 0.0)) return 0;
    return threshold >= kAllDraws ? uint64_t(kAllDraws) : uint64_t(std::ceil(threshold));
}

void MakeBlue(World& world, Creature& c, bool exactCopy) {
    const Creature& gene = *world.DefaultGene;
    ++world.BlueTotal;
    c.Fuel = world.Params.RedFuelInit;
    c.Color = gene.Color;
    if (exactCopy)
        CopyDefaultGene(gene, c);
    else
        MutateGeneFast(world.Rand, world.Params.MutationValue, gene, c);
    if (world.Params.NoDirect) ClearDirectWeights(c);
}

}  // namespace

void MutateGenePlain(Rng& rng, float mutationValue, const Creature& gene, Creature& c) {
    const double threshold = 1000.0 * double(mutationValue) * 128.0;
    const int8_t* fromDna = reinterpret_cast<const int8_t*>(gene.Dna);
    const uint8_t* fromTag = reinterpret_cast<const uint8_t*>(gene.DnaTag);
    int8_t* toDna = reinterpret_cast<int8_t*>(c.Dna);
    uint8_t* toTag = reinterpret_cast<uint8_t*>(c.DnaTag);
    for (int i = 0; i < kDnaSize; ++i) {
        const uint32_t tag = fromTag[i];
        const uint32_t t = rng.Random(1000u * tag);
        if (threshold > double(t)) {
            toDna[i] = int8_t(int32_t(rng.Random(251)) - 125);
            toTag[i] = kFreshTag;
        } else {
            toDna[i] = fromDna[i];
            toTag[i] = tag > 0 ? uint8_t(tag - 1) : 0;
        }
    }
}

namespace {

// The draws of a gene whose bounds are known, through a DrawBlock.
void MutateWithBlock(Rng& rng, const GeneBounds& g, int8_t* dna, uint8_t* tags) {
    DrawBlock draws(rng);
    for (const GeneBounds::Run& run : g.Runs) {
        if (run.Always) {
            std::memset(tags + run.Begin, kFreshTag, run.End - run.Begin);
            int8_t* to = dna + run.Begin;
            draws.Pairs(run.End - run.Begin, [&to](const uint32_t* states, uint32_t pairs) {
                RedrawWeights(states, pairs, to);
                to += pairs;
            });
            continue;
        }
        for (uint32_t i = run.Begin;; ++i) {
            i += draws.SkipAbove(g.Bounds + i, run.End - i);
            if (i >= run.End) break;
            dna[i] = int8_t(int32_t(draws.Random(251)) - 125);
            tags[i] = kFreshTag;
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define AMBREL_WALK_AVX2 1
// Built without AVX2 flags: runs only after the CPU check.
#define AMBREL_AVX2 __attribute__((target("avx2,bmi,popcnt")))

// Bit k set when the top byte of state s[k] is at most that of its bound
// (kKept false): every state at most its bound (a mutation), and the few
// others whose top byte equals the bound's. With kKept, at least: every
// state above its bound (a kept weight), and again the equal ones. States
// and bounds come with the top bit flipped, so signed compares order them
// as unsigned words.
template <bool kKept>
AMBREL_AVX2 inline uint64_t MaybeTops64(const int8_t* sTop, const __m256i bTop[2]) {
    uint64_t beyond = 0;  // the states on the other side of their bound's top byte
    for (int v = 0; v < 2; ++v) {
        const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sTop + 32 * v));
        const __m256i other =
            kKept ? _mm256_cmpgt_epi8(bTop[v], top) : _mm256_cmpgt_epi8(top, bTop[v]);
        beyond |= uint64_t(uint32_t(_mm256_movemask_epi8(other))) << (32 * v);
    }
    return ~beyond;
}

// What both walks of a block of up to 64 weights from weight w read first:
// its bounds, their top bytes, and a bit for each of its weights.
struct WalkedBlock {
    uint32_t Weights;
    __m256i TopBounds[2];
    const int32_t* Bounds;
    uint64_t Open;

    AMBREL_AVX2 WalkedBlock(const GeneBounds& g, uint32_t w, uint32_t end)
        : Weights(std::min<uint32_t>(64u, end - w)),
          TopBounds{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.TopBounds + w)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.TopBounds + w + 32))},
          Bounds(g.FlippedBounds + w),
          Open(Weights == 64 ? ~uint64_t(0) : (uint64_t(1) << Weights) - 1) {}
};

// Up to 64 weights of a mixed run from weight w, whose test is state q.
// With j redraws so far in the block, weight w + k tests state q + k + j,
// so the tests of all 64 weights at j are one mask of top bytes; the walk
// from one mutation to the next takes the mask of j + 1 above the mutation.
// The masks depend on j alone, not on where the last mutation fell, so the
// processor builds the next one while the walk waits on this one. The whole
// state confirms each mutation the top bytes find; about one in a hundred
// is not one, and the walk takes the next candidate.
// Without kStore only the number of states is wanted (a mating overwrites
// every weight afterwards), and dna and tags are not touched.
template <bool kStore>
AMBREL_AVX2 void WalkBlockAvx2(const int32_t* states, const int8_t* tops, size_t& at,
                               const GeneBounds& g, uint32_t& weight, uint32_t end, int8_t* dna,
                               uint8_t* tags) {
    // Locals, not the references: the byte stores below may alias anything.
    const size_t q = at;
    const uint32_t w = weight;
    const WalkedBlock block(g, w, end);
    const uint32_t n = block.Weights;
    const __m256i* bTop = block.TopBounds;
    const int32_t* bounds = block.Bounds;
    uint64_t open = block.Open;  // weights not yet tested
    uint32_t j = 0;
    for (;;) {
        uint64_t hits = MaybeTops64<false>(tops + q + j, bTop) & open;
        while (hits != 0 &&
               states[q + j + uint32_t(__builtin_ctzll(hits))] > bounds[__builtin_ctzll(hits)])
            hits &= hits - 1;
        if (hits == 0) break;
        if constexpr (kStore) {
            const uint32_t k = uint32_t(__builtin_ctzll(hits));
            dna[w + k] = FreshWeight(uint32_t(states[q + k + j + 1]) ^ kTopBit);
            tags[w + k] = kFreshTag;
        }
        open &= ~(hits ^ (hits - 1));  // the weights after the mutation
        ++j;
    }
    weight = w + n;
    at = q + n + j;
}

// The states of the walks are made this many at a time.
constexpr size_t kStateChunk = 1024;

// kStateChunk states after from into out, with the top bit flipped, and
// their top bytes into tops. Flipped states follow the generator's own step
// (the multiplier is odd, so 2^31 (1 - multiplier) vanishes mod 2^32): they
// are made from the flipped state directly.
AMBREL_AVX2 void NextFlippedStates(uint32_t from, int32_t* out, int8_t* tops) {
    NextStates(from ^ kTopBit, reinterpret_cast<uint32_t*>(out), kStateChunk);
    // The packs interleave the 128-bit halves; the dword permute restores order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    static_assert(kStateChunk % 32 == 0);
    for (size_t i = 0; i < kStateChunk; i += 32) {
        __m256i top[4];
        for (int v = 0; v < 4; ++v)
            top[v] = _mm256_srai_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i + 8 * v)), 24);
        const __m256i bytes = _mm256_packs_epi16(_mm256_packs_epi32(top[0], top[1]),
                                                 _mm256_packs_epi32(top[2], top[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(tops + i),
                            _mm256_permutevar8x32_epi32(bytes, order));
    }
}

// The generator's coming states, flipped, with their top bytes, in a window
// slid along them: a block reads at most 2 x 64 + 8 states from its first,
// and a small window stays in the first-level cache beside the bounds.
// With split on, the top bytes of the even and of the odd states are also
// kept apart, for the blocks walked over their kept weights.
struct StateWindow {
    static constexpr size_t kReach = 2 * 64 + 8;
    static constexpr size_t kSize = kStateChunk + kReach + 64;
    // Room before Even and Odd: a kept walk's compare may start up to 32
    // pairs before the window's first state, on lanes it never reads.
    static constexpr size_t kFront = 64;
    alignas(64) int32_t States[kSize];
    alignas(64) int8_t Tops[kSize];
    alignas(64) int8_t Even[kFront + kSize / 2 + 32];  // Even[kFront + t]: Tops[2t]
    alignas(64) int8_t Odd[kFront + kSize / 2 + 32];   // Odd[kFront + t]: Tops[2t + 1]
    size_t Filled = 0;
    uint32_t Last;  // the state before States[Filled]
    const bool Split;

    StateWindow(uint32_t seed, bool split) : Last(seed), Split(split) {}

    // At least kReach states from at, the next state to take, on; returns
    // where that state now is.
    AMBREL_AVX2 size_t Slide(size_t at) {
        if (Filled >= at + kReach) return at;
        const size_t keep = Filled - at;
        std::memmove(States, States + at, keep * sizeof States[0]);
        std::memmove(Tops, Tops + at, keep);
        NextFlippedStates(Last, States + keep, Tops + keep);
        Filled = keep + kStateChunk;
        Last = uint32_t(States[Filled - 1]) ^ kTopBit;
        if (Split) SplitTops();
        return 0;
    }

    AMBREL_AVX2 void SplitTops() {
        // Each 16-byte half: its even bytes, then its odd ones.
        const __m256i pick = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15,
                                              0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
        for (size_t i = 0; i < Filled; i += 32) {
            const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Tops + i));
            const __m256i parts = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(t, pick), 0xD8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Even + kFront + i / 2),
                             _mm256_castsi256_si128(parts));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Odd + kFront + i / 2),
                             _mm256_extracti128_si256(parts, 1));
        }
    }

    // The generator's state once the states before at are taken.
    uint32_t Taken(size_t at) const { return uint32_t(States[at - 1]) ^ kTopBit; }
};

// Bits [from, to) of the two words set where their distance from from is
// even.
void SetEverySecond(uint64_t (&words)[2], uint32_t from, uint32_t to) {
    const uint64_t pattern = (from & 1) ? 0xAAAAAAAAAAAAAAAAull : 0x5555555555555555ull;
    for (uint32_t w = 0; w < 2; ++w) {
        const uint32_t lo = std::max(from, 64 * w);
        const uint32_t hi = std::min(to, 64 * w + 64);
        if (lo >= hi) continue;
        const uint64_t span = hi - lo == 64 ? ~uint64_t(0) : (uint64_t(1) << (hi - lo)) - 1;
        words[w] |= pattern & (span << (lo - 64 * w));
    }
}

// The test states of a block of n weights from its first state, given the
// weights its draws keep: a kept weight's test takes one state, a mutating
// weight's two (its test, then its redraw). Bit t of tests[t / 64].
void TestStates(uint64_t kept, uint32_t n, uint64_t (&tests)[2]) {
    tests[0] = tests[1] = 0;
    uint32_t state = 0;
    uint32_t lane = 0;
    for (; kept != 0; kept &= kept - 1) {
        const auto k = uint32_t(__builtin_ctzll(kept));
        SetEverySecond(tests, state, state + 2 * (k - lane));  // lanes lane..k-1 mutate
        state += 2 * (k - lane);
        tests[state / 64] |= uint64_t(1) << (state % 64);
        ++state;
        lane = k + 1;
    }
    SetEverySecond(tests, state, state + 2 * (n - lane));
}

// The mutating weights of a kept walk's block written whole: the draws of
// its first 128 states after the first, gathered to their weights by the
// test states, blended in where the weight mutates. whole: the weights and
// tags hold 64 bytes from dna and tags on.
AMBREL_AVX2 void RedrawAroundKept(const int32_t* states, uint64_t kept, uint32_t n, bool whole,
                                  int8_t* dna, uint8_t* tags) {
    uint64_t tests[2];
    TestStates(kept, n, tests);
    alignas(32) uint8_t fresh[128];
    FreshWeights(states + 1, 4, fresh);  // a test's redraw is the state after it
    alignas(32) uint8_t weights[144];
    GatherBytes(fresh, tests[0], weights);
    GatherBytes(fresh + 64, tests[1], weights + __builtin_popcountll(tests[0]));
    const uint64_t mutates = ~kept & (n == 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1);
    if (whole) {
        alignas(32) uint8_t take[64];
        BitsToBytes(mutates, take);
        BlendWeights(weights, take, dna, tags, kFreshTag);
        return;
    }
    for (uint64_t m = mutates; m != 0; m &= m - 1) {
        const auto k = size_t(__builtin_ctzll(m));
        dna[k] = int8_t(weights[k]);
        tags[k] = kFreshTag;
    }
}

// WalkBlockAvx2 for a block whose weights mostly mutate, stepping from one
// kept weight to the next. With i kept weights so far in the block, weight
// w + k tests state q + 2k - i: those states, for all 64 weights at i, are
// every second state from q - i on, one load from the even or the odd top
// bytes. Lanes before the last kept weight are never read, so a compare
// starting before the window's first state is harmless. With kStore the
// mutating weights are then written whole.
template <bool kStore>
AMBREL_AVX2 void WalkKeptAvx2(const StateWindow& window, size_t& at, const GeneBounds& g,
                              uint32_t& weight, uint32_t end, int8_t* dna, uint8_t* tags) {
    const size_t q = at;
    const WalkedBlock block(g, weight, end);
    const int32_t* states = window.States + q;
    uint64_t open = block.Open;
    uint64_t kept = 0;
    int32_t i = 0;
    for (;;) {
        const int32_t first = int32_t(q) - i;  // the state of lane 0
        const int8_t* tops =
            ((first & 1) ? window.Odd : window.Even) + StateWindow::kFront + (first >> 1);
        uint64_t hits = MaybeTops64<true>(tops, block.TopBounds) & open;
        while (hits != 0 && states[2 * int32_t(__builtin_ctzll(hits)) - i] <=
                                block.Bounds[__builtin_ctzll(hits)])
            hits &= hits - 1;
        if (hits == 0) break;
        if constexpr (kStore) kept |= hits & (~hits + 1);
        open &= ~(hits ^ (hits - 1));
        ++i;
    }
    if constexpr (kStore)
        RedrawAroundKept(states, kept, block.Weights, weight + 64 <= uint32_t(kDnaSize),
                         dna + weight, tags + weight);
    weight += block.Weights;
    at = q + 2 * size_t(block.Weights) - size_t(i);
}

// One block of a mixed run, walked the way its bounds chose.
template <bool kStore>
AMBREL_AVX2 void WalkBlock(const StateWindow& window, size_t& at, const GeneBounds& g,
                           uint32_t& weight, uint32_t end, int8_t* dna, uint8_t* tags) {
    if (g.WalkKept[weight] >= (kStore ? kKeptForCopy : kKeptForCount))
        WalkKeptAvx2<kStore>(window, at, g, weight, end, dna, tags);
    else
        WalkBlockAvx2<kStore>(window.States, window.Tops, at, g, weight, end, dna, tags);
}

// The same draws from one run of states side by side. The window's place is
// kept in locals: the weights' byte stores could alias the window's own.
AMBREL_AVX2 void MutateWithWalk(Rng& rng, const GeneBounds& g, int8_t* dna, uint8_t* tags) {
    StateWindow window(rng.Seed, g.AnyWalkKept);
    size_t at = 0;
    for (const GeneBounds::Run& run : g.Runs) {
        if (run.Always) {
            std::memset(tags + run.Begin, kFreshTag, run.End - run.Begin);
            for (uint32_t w = run.Begin; w < run.End;) {
                at = window.Slide(at);
                const auto pairs =
                    uint32_t(std::min<size_t>(run.End - w, (window.Filled - at) / 2));
                RedrawWeights<true>(reinterpret_cast<const uint32_t*>(window.States + at), pairs,
                                    dna + w);
                w += pairs;
                at += 2 * size_t(pairs);
            }
            continue;
        }
        for (uint32_t w = run.Begin; w < run.End;) {
            at = window.Slide(at);
            WalkBlock<true>(window, at, g, w, run.End, dna, tags);
        }
    }
    rng.Seed = window.Taken(at);
}

// The states a gene's draws take, and where they leave the generator. A run
// that always mutates takes two states a weight, one jump of the generator;
// the mixed runs are walked over their states.
AMBREL_AVX2 void CountWithWalk(Rng& rng, const GeneBounds& g) {
    uint32_t seed = rng.Seed;
    for (const GeneBounds::Run& run : g.Runs) {
        if (run.Always) {
            seed = RngSteps::Of(2 * uint64_t(run.End - run.Begin)).Apply(seed);
            continue;
        }
        StateWindow window(seed, g.AnyWalkKept);
        size_t at = 0;
        for (uint32_t w = run.Begin; w < run.End;) {
            at = window.Slide(at);
            WalkBlock<false>(window, at, g, w, run.End, nullptr, nullptr);
        }
        seed = window.Taken(at);
    }
    rng.Seed = seed;
}
#endif

uint64_t MutatingFor(float mutationValue) {
    return MutatingDraws(1000.0 * double(mutationValue) * 128.0);
}

// Copies the gene into c as if unmutated. Returns the gene's bounds for the
// mutation value, or nothing when no draw can mutate: the gene's draws are
// then skipped in one jump and c is complete.
const GeneBounds* CopyGeneForMutation(Rng& rng, float mutationValue, const Creature& gene,
                                      Creature& c) {
    const uint64_t mutating = MutatingFor(mutationValue);
    if (mutating == 0) {
        CopyDefaultGene(gene, c);
        SkipGeneDraws(rng);
        return nullptr;
    }
    const GeneBounds& g = BoundsFor(gene, mutating);
    CopyDefaultGene(gene, c);
    return &g;
}

}  // namespace

// Every weight first comes from the gene as if unmutated; the draws then run
// straight through the states that leave their weight alone.
void MutateGeneFast(Rng& rng, float mutationValue, const Creature& gene, Creature& c) {
#if defined(AMBREL_WALK_AVX2)
    if (HasAvx2Walks() && &c != &gene) {
        if (const GeneBounds* g = CopyGeneForMutation(rng, mutationValue, gene, c))
            MutateWithWalk(rng, *g, reinterpret_cast<int8_t*>(c.Dna),
                           reinterpret_cast<uint8_t*>(c.DnaTag));
        return;
    }
#endif
    MutateGeneBlocks(rng, mutationValue, gene, c);
}

void SkipGeneDrawsPlain(Rng& rng, float mutationValue, const Creature& gene) {
    const double threshold = 1000.0 * double(mutationValue) * 128.0;
    const uint8_t* tags = reinterpret_cast<const uint8_t*>(gene.DnaTag);
    for (int i = 0; i < kDnaSize; ++i)
        if (threshold > double(rng.Random(1000u * tags[i]))) rng.Random(251);
}

void SkipGeneDrawsFast(Rng& rng, float mutationValue, const Creature& gene) {
#if defined(AMBREL_WALK_AVX2)
    if (HasAvx2Walks()) {
        const uint64_t mutating = MutatingFor(mutationValue);
        if (mutating == 0)
            SkipGeneDraws(rng);
        else
            CountWithWalk(rng, BoundsFor(gene, mutating));
        return;
    }
#endif
    SkipGeneDrawsBlocks(rng, mutationValue, gene);
}

void SkipGeneDrawsBlocks(Rng& rng, float mutationValue, const Creature& gene) {
    const uint64_t mutating = MutatingFor(mutationValue);
    if (mutating == 0) {
        SkipGeneDraws(rng);
        return;
    }
    const GeneBounds& g = BoundsFor(gene, mutating);
    DrawBlock draws(rng);
    for (const GeneBounds::Run& run : g.Runs) {
        if (run.Always) {
            draws.Skip(2 * (run.End - run.Begin));
            continue;
        }
        for (uint32_t i = run.Begin;; ++i) {
            i += draws.SkipAbove(g.Bounds + i, run.End - i);
            if (i >= run.End) break;
            draws.Skip(1);
        }
    }
}

void MutateGeneBlocks(Rng& rng, float mutationValue, const Creature& gene, Creature& c) {
    if (&c == &gene) {
        MutateGenePlain(rng, mutationValue, gene, c);
        return;
    }
    if (const GeneBounds* g = CopyGeneForMutation(rng, mutationValue, gene, c))
        MutateWithBlock(rng, *g, reinterpret_cast<int8_t*>(c.Dna),
                        reinterpret_cast<uint8_t*>(c.DnaTag));
}

namespace {

// Everything of a creation but the blue's weights and tags, which every
// blue's creation and inheritance writes whole.
CreatureId PlaceCreature(World& world, int x, int y, int kind, Protected keep) {
    const CreatureId id = AllocateCreature(
        world, keep, kind == kKindBlue ? Weights::WrittenByCaller : Weights::Cleared);
    Creature& c = world[id];
    c.Dead = 0;
    if (kind == kKindBlue) ++world.BlueCount;
    c.Kind = uint8_t(kind);
    c.X = float(x);
    c.Y = float(y);
    c.CellX = x;
    c.CellY = y;
    c.Generation = world.DefaultGene->Generation;
    c.Age = 0;
    c.Fuel = 0.0f;
    return id;
}

}  // namespace

CreatureId CreateCreature(World& world, int x, int y, int kind, bool exactCopy, Protected keep) {
    const CreatureId id = PlaceCreature(world, x, y, kind, keep);
    Creature& c = world[id];
    if (kind == kKindGreen)
        MakeGreen(world, c);
    else
        MakeBlue(world, c, exactCopy);
    InsertCreature(world, id);
    return id;
}

CreatureId CreateBlueForInheritance(World& world, int x, int y, Protected keep) {
    const CreatureId id = PlaceCreature(world, x, y, kKindBlue, keep);
    Creature& c = world[id];
    ++world.BlueTotal;
    c.Fuel = world.Params.RedFuelInit;
    c.Color = world.DefaultGene->Color;
    SkipGeneDrawsFast(world.Rand, world.Params.MutationValue, *world.DefaultGene);
    InsertCreature(world, id);
    return id;
}

// Effectors see the senses only through the memory neurons.
void ClearDirectWeights(Creature& c) {
    for (int r = kMemoryCount; r < kDnaRows; ++r) {
        std::memset(&c.Dna[r][kMemoryCount], 0, kDnaCols - kMemoryCount);
        std::memset(&c.DnaTag[r][kMemoryCount], 0, kDnaCols - kMemoryCount);
    }
}

}  // namespace ambrel
