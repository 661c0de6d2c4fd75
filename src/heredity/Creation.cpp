#include "heredity/Creation.h"

#include <cmath>
#include <cstring>

#include "heredity/DrawBlock.h"

namespace ambrel {
namespace {

// The generator is affine (s -> a s + 1), so n steps are one affine map
// s -> A s + C; a green's 4181 discarded draws then cost one multiply.
struct AffineStep {
    uint32_t A;
    uint32_t C;
};

constexpr AffineStep StepsOf(int n) {
    AffineStep step{1u, 0u};
    for (int i = 0; i < n; ++i) {
        step.A = step.A * 134775813u;
        step.C = step.C * 134775813u + 1u;
    }
    return step;
}

constexpr AffineStep kGreenDraws = StepsOf(kDnaSize);
constexpr uint8_t kFreshTag = 60;

void SkipGreenDraws(Rng& rng) {
    rng.Seed = kGreenDraws.A * rng.Seed + kGreenDraws.C;
}

void MakeGreen(World& world, Creature& c) {
    c.Fuel = world.Set.GreenFuelInit;
    SkipGreenDraws(world.Rand);  // 4181 x Random(201), values unused
    std::memset(c.Dna, 0, sizeof c.Dna);
}

void CopyDefaultGene(const Creature& gene, Creature& c) {
    std::memcpy(c.Dna, gene.Dna, sizeof c.Dna);
    const uint8_t* from = reinterpret_cast<const uint8_t*>(gene.DnaTag);
    uint8_t* to = reinterpret_cast<uint8_t*>(c.DnaTag);
    for (int i = 0; i < kDnaSize; ++i) to[i] = from[i] > 0 ? uint8_t(from[i] - 1) : 0;
}

// The draws t below the returned bound mutate: for a whole t the test
// threshold > t holds exactly when t < ceil(threshold); NaN mutates nothing.
uint64_t MutatingDraws(double threshold) {
    constexpr double kAllDraws = 4294967296.0;  // no draw reaches 2^32
    if (!(threshold > 0.0)) return 0;
    return threshold >= kAllDraws ? uint64_t(kAllDraws) : uint64_t(std::ceil(threshold));
}

void MutateGene(DrawBlock& draws, float mutationValue, const Creature& gene, Creature& c) {
    const uint64_t mutating = MutatingDraws(1000.0 * double(mutationValue) * 128.0);
    const int8_t* fromDna = reinterpret_cast<const int8_t*>(gene.Dna);
    const uint8_t* fromTag = reinterpret_cast<const uint8_t*>(gene.DnaTag);
    int8_t* toDna = reinterpret_cast<int8_t*>(c.Dna);
    uint8_t* toTag = reinterpret_cast<uint8_t*>(c.DnaTag);
    for (int i = 0; i < kDnaSize; ++i) {
        const uint32_t tag = fromTag[i];
        const uint32_t t = draws.Random(1000u * tag);
        if (t < mutating) {
            toDna[i] = int8_t(int32_t(draws.Random(251)) - 125);
            toTag[i] = kFreshTag;
        } else {
            toDna[i] = fromDna[i];
            toTag[i] = tag > 0 ? uint8_t(tag - 1) : 0;
        }
    }
}

// Effectors then see the senses only through the memory neurons.
void ClearDirectWeights(Creature& c) {
    for (int r = kMemoryCount; r < kDnaRows; ++r) {
        std::memset(&c.Dna[r][kMemoryCount], 0, kDnaCols - kMemoryCount);
        std::memset(&c.DnaTag[r][kMemoryCount], 0, kDnaCols - kMemoryCount);
    }
}

void MakeBlue(World& world, Creature& c, bool exactCopy) {
    const Creature& gene = *world.DefaultGene;
    ++world.BlueTotal;
    c.Fuel = world.Set.RedFuelInit;
    c.Color = gene.Color;
    if (exactCopy)
        CopyDefaultGene(gene, c);
    else
        MutateGeneFast(world.Rand, world.Set.MutationValue, gene, c);
    if (world.Set.NoDirect) ClearDirectWeights(c);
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

void MutateGeneFast(Rng& rng, float mutationValue, const Creature& gene, Creature& c) {
    DrawBlock draws(rng);
    MutateGene(draws, mutationValue, gene, c);
}

CreatureId CreateCreature(World& world, int x, int y, int kind, bool exactCopy, Protected keep) {
    const CreatureId id = AllocateCreature(world, keep);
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
    if (kind == kKindGreen)
        MakeGreen(world, c);
    else
        MakeBlue(world, c, exactCopy);
    InsertCreature(world, id);
    return id;
}

}  // namespace ambrel
