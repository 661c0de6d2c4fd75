#pragma once
#include <initializer_list>

#include "world/World.h"

namespace ambrel {

// The records that may not be reused at the cap: the creature whose turn it is
// (World::Current) is always protected; a birth adds its parents.
struct Protected {
    CreatureId A = kNoCreature;
    CreatureId B = kNoCreature;
    bool Contains(CreatureId id) const { return id != kNoCreature && (id == A || id == B); }
};

constexpr int32_t kLiveCap = 100000;

// A fresh, initialised record, or at the cap (LiveCount > 100000) the record
// of the newest blue creature that is not protected, unchanged; that creature
// leaves the world at once. With no such blue the newest unprotected green
// gives up its record the same way; only when no record at all can be reused
// is a fresh one made. A caller that writes every weight and tag itself says
// so, and a fresh record's are then left for it.
enum class Weights { Cleared, WrittenByCaller };
CreatureId AllocateCreature(World& world, Protected keep = {}, Weights weights = Weights::Cleared);
// Links c in at the head of its kind list and enters it in the Grid.
void InsertCreature(World& world, CreatureId id);
// Takes a retiring creature out of the world and releases its record.
void RemoveCreature(World& world, CreatureId id);
// Releases every creature and empties the Grid square; Iteration becomes -1.
void ClearWorld(World& world);
// Empties every Grid entry, all 2 x 512 x 512.
void ClearWholeGrid(World& world);

// Walks a kind list from its head: f(CreatureId) for every creature.
template <typename F>
void ForEachCreature(World& world, int kind, F&& f) {
    for (CreatureId id = world.KindStats[kind].Head; id != kNoCreature;) {
        const CreatureId next = world[id].Next;
        f(id);
        id = next;
    }
}

}  // namespace ambrel
