#include "heredity/Encounters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "heredity/Creation.h"
#include "heredity/DrawBlock.h"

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
    return world.Set.GreenOnMarks && (world.Bg.At(x, y) & 0x00FF0000u) > 0x00400000u;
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
    if (!(a.Fuel > 0.0f) || !world.Set.PredatorOn) return;
    const double c = a.Carnivory;
    const double f = b.Fuel;
    a.Fuel = float(double(a.Fuel) + f * c);
    const double left = (1.0 - c) * f;
    b.Fuel = left > 0.0 ? float(left) : 0.0f;
}

bool WillMate(World& world, const Creature& a, const Creature& b) {
    const double half = double(world.Set.RedFuelInit) / 2.0;
    if (double(a.Fuel) <= half || double(b.Fuel) <= half) return false;
    const int32_t d = world.Random(125);
    const int32_t drive = int32_t(a.Effectors[21]) + int32_t(b.Effectors[21]);
    return 8.0 * double(world.Set.RedChild) * double(drive) > double(d);
}

void JitterChild(World& world, Creature& child) {
    child.X = float(double(child.X) + double(world.Random(101) - 50) / 100.0);
    child.Y = float(double(child.Y) + double(world.Random(101) - 50) / 100.0);
}

void SetBlueChildCarnivory(World& world, Creature& child, const Creature& a) {
    if (!world.Set.PredatorOn) {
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

// Effectors see the senses only through the memory neurons.
void ClearDirectWeights(Creature& child) {
    for (int r = kMemoryCount; r < kDnaRows; ++r)
        for (int c = kMemoryCount; c < kDnaCols; ++c) {
            child.Dna[r][c] = 0;
            child.DnaTag[r][c] = 0;
        }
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
// time: the larger tag is the chosen parent's, and on a tie A's.
void TakeBlueParentWeights(const Creature& a, const Creature& b, Creature& child) {
    const uint8_t* aTag = &a.DnaTag[0][0];
    const uint8_t* bTag = &b.DnaTag[0][0];
    const int8_t* aDna = &a.Dna[0][0];
    const int8_t* bDna = &b.Dna[0][0];
    uint8_t* tag = &child.DnaTag[0][0];
    int8_t* dna = &child.Dna[0][0];
    int i = 0;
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
    if (&child == &a || &child == &b) {
        InheritBlueWeightsPlain(rng, mutationValue, a, b, child);
        return;
    }
    TakeBlueParentWeights(a, b, child);
    const uint64_t mutating = MutatingStates(1000.0 * double(mutationValue));
    int8_t* dna = &child.Dna[0][0];
    uint8_t* tags = &child.DnaTag[0][0];
    DrawBlock draws(rng);
    if (mutating >= uint64_t(1) << 32) {  // every weight mutates
        std::memset(tags, kBlueMutationTag, kDnaSize);
        draws.Pairs(kDnaSize, [&dna](const uint32_t* states, uint32_t pairs) {
            RedrawWeights(states, pairs, dna);
            dna += pairs;
        });
        return;
    }
    for (uint32_t i = 0;; ++i) {
        i += draws.SkipAtLeast(mutating, kDnaSize - i);
        if (i >= uint32_t(kDnaSize)) break;
        dna[i] = static_cast<int8_t>(int32_t(draws.Random(251)) - 125);
        tags[i] = kBlueMutationTag;
    }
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
    const Settings& s = world.Set;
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
    child.Generation = std::min(pa.Generation, pb.Generation) + 1;
    ColorGreenChild(world, child, pa, w);
    InheritGreenWeightsFast(world.Rand, s.MutationValue, w, pa, pb, child);
}

void MeetBlues(World& world, CreatureId a, CreatureId b) {
    const Settings& s = world.Set;
    Prey(world, world[a], world[b]);
    if (!WillMate(world, world[a], world[b])) return;

    const double half = double(s.RedFuelInit) / 2.0;
    world[a].Fuel = float(double(world[a].Fuel) - half);
    world[b].Fuel = float(double(world[b].Fuel) - half);

    const CreatureId id =
        CreateCreature(world, world[a].CellX, world[a].CellY, kKindBlue, false, Protected{a, b});
    Creature& child = world[id];
    const Creature& pa = world[a];
    const Creature& pb = world[b];
    JitterChild(world, child);
    child.Generation = pa.Generation + 1;
    SetBlueChildCarnivory(world, child, pa);
    ColorBlueChild(world, child, pa, pb);
    world.Random(100);  // drawn and unused; the history depends on it
    InheritBlueWeightsFast(world.Rand, s.MutationValue, pa, pb, child);
    if (s.NoDirect) ClearDirectWeights(child);
    if (s.Born) world.Field.At(pa.CellX, pa.CellY) = kBornMark;
}

}  // namespace ambrel
