#include "world/Store.h"

#include <algorithm>
#include <cstring>

namespace ambrel {
namespace {

// Takes a record out of its kind list, keeping the frame's walk valid.
void Unlink(World& world, CreatureId id) {
    Creature& c = world[id];
    const CreatureId prev = world.Pool.Prev(id);
    if (prev == kNoCreature) {
        world.KindStats[c.Kind].Head = c.Next;
    } else {
        world[prev].Next = c.Next;
        world.Pool.NextHint(prev) = c.Next;
    }
    if (c.Next != kNoCreature) world.Pool.Prev(c.Next) = prev;
    if (world.WalkNext == id) world.WalkNext = c.Next;
}

// The newest creature of the kind that is not acting in the current turn.
CreatureId Reusable(World& world, int kind, const Protected& keep) {
    for (CreatureId id = world.KindStats[kind].Head; id != kNoCreature; id = world[id].Next)
        if (id != world.Current && !keep.Contains(id)) return id;
    return kNoCreature;
}

// The creature that held the record leaves the world at once, as a death
// would, but without a corpse and without changing LiveCount.
void GiveUpRecord(World& world, CreatureId id) {
    Creature& c = world[id];
    Unlink(world, id);
    if (world.Grid(c.Kind, c.CellX, c.CellY) == id)
        world.Grid(c.Kind, c.CellX, c.CellY) = kNoCreature;
    if (c.Kind != kKindBlue) return;
    --world.BlueCount;
    if (world.Best == id) {
        world.Best = kNoCreature;
        world.BestLost = true;
    }
}

}  // namespace

void InitFreshRecord(Creature& c, bool clearWeights) {
    c.Kind = kKindBlue;
    c.Fuel = 0.0f;
    c.Age = 0;
    c.X = c.Y = 0.0f;
    c.CellX = c.CellY = 0;
    c.Color = 0x808080;
    c.Carnivory = 0.0f;
    c.Generation = 0;
    c.Next = kNoCreature;
    std::memset(c.Receptors, 0, sizeof c.Receptors);
    c.Receptors[kSlotLowConstant] = -kSignalOn;
    c.Receptors[kSlotHighConstant] = kSignalOn;
    std::memset(c.Effectors, 0, sizeof c.Effectors);
    if (!clearWeights) return;
    std::memset(c.Dna, 0, sizeof c.Dna);
    std::memset(c.DnaTag, 0, sizeof c.DnaTag);
}

CreatureId AllocateCreature(World& world, Protected keep, Weights weights) {
    if (world.LiveCount > kLiveCap) {
        // Without a blue to spare a green gives up its record, so a world of
        // greens stays within the cap too.
        CreatureId id = Reusable(world, kKindBlue, keep);
        if (id == kNoCreature) id = Reusable(world, kKindGreen, keep);
        if (id != kNoCreature) {
            GiveUpRecord(world, id);
            return id;
        }
    }
    ++world.LiveCount;
    const CreatureId id = world.Pool.Acquire();
    Creature& c = world[id];
    c.Dead = 0;
    c.Filler0[0] = c.Filler0[1] = 0;
    c.ViewFlag = 0;
    c.Filler1[0] = c.Filler1[1] = c.Filler1[2] = 0;
    InitFreshRecord(c, weights == Weights::Cleared);
    return id;
}

void InsertCreature(World& world, CreatureId id) {
    Creature& c = world[id];
    const CreatureId head = world.KindStats[c.Kind].Head;
    c.Next = head;
    world.Pool.NextHint(id) = head;
    world.Pool.Prev(id) = kNoCreature;
    if (head != kNoCreature) world.Pool.Prev(head) = id;
    world.KindStats[c.Kind].Head = id;
    world.Grid(c.Kind, c.CellX, c.CellY) = id;
}

void RemoveCreature(World& world, CreatureId id) {
    Creature& c = world[id];
    --world.LiveCount;
    if (c.Kind == kKindBlue) --world.BlueCount;
    world.Grid(c.Kind, c.CellX, c.CellY) = kNoCreature;
    Unlink(world, id);
    world.Pool.Release(id);
}

void ClearWorld(World& world) {
    world.Iteration = -1;
    world.LiveCount = 0;
    world.BlueTotal = 0;
    world.BlueCount = 0;
    const int side = world.Params.FieldMask + 1;
    for (int kind = 0; kind < 2; ++kind)
        for (int x = 0; x < side; ++x) std::fill_n(&world.Grid(kind, x, 0), side, kNoCreature);
    world.Pool.ReleaseAll();
    world.KindStats[0].Head = world.KindStats[1].Head = kNoCreature;
    world.WalkNext = kNoCreature;
    world.Current = kNoCreature;
}

void ClearWholeGrid(World& world) {
    std::fill(world.GridData.begin(), world.GridData.end(), kNoCreature);
}

}  // namespace ambrel
