#include "heredity/Selection.h"

#include <cstddef>

#include "core/NumberText.h"
#include "display/BestView.h"
#include "heredity/BestScan.h"
#include "persistence/GeneFile.h"
#include "world/Store.h"

namespace ambrel {

bool DetectBest(World& world, CreatureId id) {
    if (world.Best != kNoCreature || !(Fitness(world[id]) > world.BestFF)) return true;
    world.Best = id;
    if (world.BestLost || !world.Params.Darvin) return true;
    return SaveGene(world);
}

namespace {

// The scan reads only headers, each on its own pages: the pool's hints name
// the creature kScanAhead places on, whose header is then asked for. Only a
// hint; the walk itself follows the records.
constexpr int kScanAhead = 16;

CreatureId FetchHeader(const World& world, CreatureId id) {
    return world.Pool.FetchAhead(id, offsetof(Creature, Receptors));
}

void ScanInOrder(World& world, int32_t& largestAge, float& largestFuel) {
    CreatureId ahead = world.KindStats[kKindBlue].Head;
    for (int i = 0; i < kScanAhead; ++i) ahead = FetchHeader(world, ahead);
    ForEachCreature(world, kKindBlue, [&](CreatureId id) {
        ahead = FetchHeader(world, ahead);
        const Creature& c = world[id];
        const double fitness = Fitness(c);
        if (fitness > world.BestFF) {
            world.BestFF = static_cast<float>(fitness);
            world.Best = id;
        }
        if (c.Age > largestAge) largestAge = c.Age;
        if (c.Fuel > largestFuel) largestFuel = c.Fuel;
    });
}

}  // namespace

void ScanBest(World& world, bool refreshView, int32_t partsFrom) {
    int32_t largestAge = 1;
    float largestFuel = 1.0f;
    if (!ScanBestInParts(world, largestAge, largestFuel, partsFrom))
        ScanInOrder(world, largestAge, largestFuel);
    if (largestAge > world.MaxAgeSeen)
        world.MaxAgeSeen = largestAge;
    else
        world.MaxAgeSeen = static_cast<int32_t>((int64_t{largestAge} + world.MaxAgeSeen) / 2);
    if (largestFuel > world.MaxFuelSeen)
        world.MaxFuelSeen = largestFuel;
    else
        world.MaxFuelSeen =
            static_cast<float>((double(world.MaxFuelSeen) + double(largestFuel)) / 2.0);
    world.BestLost = false;
    if (refreshView) ShowBest(world);
}

void DecayBestFF(World& world) {
    if (world.Params.Darvin)
        world.BestFF = static_cast<float>(double(world.BestFF) * double(world.Params.FFDiscount));
}

void CycleMutation(World& world) {
    if (!world.Params.MutateLoop) return;
    // The product is stored before the test: one just above 1 may round to 1.
    float& value = world.Params.MutationValue;
    value = static_cast<float>(double(value) * 1.5);
    if (value > 1.0f) value = 0.002f;
    // An unchanged text runs no read, so the value then keeps its unrounded form.
    world.Front->MutationChosen(world, FormatFixed3(value));
}

void ClearBest(World& world) {
    auto gene = std::make_unique<Creature>();
    InitFreshRecord(*gene);
    world.DefaultGene = std::move(gene);
    world.Best = kNoCreature;
    world.GenVersion = 0;
    world.BestFF = 0.0f;
    world.Front->Show(Readout::GeneVersion, "0");
    world.Front->Show(Readout::Fitness, "0");
    world.DnaPicture.Fill(world.FaceColor);
}

}  // namespace ambrel
