#include "heredity/BestScan.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/Workers.h"

namespace ambrel {
namespace {

struct Candidate {
    CreatureId Id;
    double Fitness;
};

// One part of the list, walked as ScanBest walks it but from a BestFF of
// minus infinity. A creature that would become Best in the whole walk beats
// every earlier fitness of its own part too, so it is among these candidates.
struct Part {
    std::vector<Candidate> Candidates;
    int32_t LargestAge = 1;
    float LargestFuel = 1.0f;
    bool Linked = true;  // every record's Next is the next id of the order
};

void ScanPart(const World& world, const std::vector<CreatureId>& order, size_t first, size_t end,
              Part& part) {
    part.Candidates.clear();
    bool any = false;
    float best = 0.0f;
    for (size_t i = first; i < end; ++i) {
        const Creature& c = world.Pool[order[i]];
        const CreatureId next = i + 1 < order.size() ? order[i + 1] : kNoCreature;
        if (c.Next != next) part.Linked = false;
        const double fitness = Fitness(c);
        if (!any || fitness > best) {
            if (fitness == fitness) {  // NaN beats nothing
                any = true;
                best = static_cast<float>(fitness);
                part.Candidates.push_back({order[i], fitness});
            }
        }
        if (c.Age > part.LargestAge) part.LargestAge = c.Age;
        if (c.Fuel > part.LargestFuel) part.LargestFuel = c.Fuel;
    }
}

// The blues in list order by the pool's hints; false if they run away.
bool OrderByHints(const World& world, std::vector<CreatureId>& order) {
    order.clear();
    const size_t limit = world.Pool.Capacity();
    for (CreatureId id = world.KindStats[kKindBlue].Head; id != kNoCreature;
         id = world.Pool.NextHint(id)) {
        if (id >= limit || order.size() >= limit) return false;
        order.push_back(id);
    }
    return true;
}

}  // namespace

bool ScanBestInParts(World& world, int32_t& largestAge, float& largestFuel, int32_t partsFrom) {
    if (!world.Workers || world.BlueCount < partsFrom) return false;
    WorkerPool& pool = *world.Workers;
    std::vector<CreatureId>& order = pool.Order;
    if (!OrderByHints(world, order)) return false;
    const int parts = pool.Size() + 1;
    std::vector<Part> results(static_cast<size_t>(parts));
    const size_t n = order.size();
    pool.RunParts([&](int p) {
        ScanPart(world, order, n * size_t(p) / size_t(parts), n * size_t(p + 1) / size_t(parts),
                 results[size_t(p)]);
    });
    for (const Part& part : results)
        if (!part.Linked) return false;
    // The walk's own rule over the candidates, in list order.
    for (const Part& part : results) {
        for (const Candidate& c : part.Candidates)
            if (c.Fitness > world.BestFF) {
                world.BestFF = static_cast<float>(c.Fitness);
                world.Best = c.Id;
            }
        largestAge = std::max(largestAge, part.LargestAge);
        if (part.LargestFuel > largestFuel) largestFuel = part.LargestFuel;
    }
    return true;
}

}  // namespace ambrel
