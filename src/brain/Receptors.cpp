#include <cmath>
#include <cstring>

#include "brain/Brain.h"
#include "brain/Slots.h"

namespace ambrel {
namespace {

int8_t LowByte(int64_t v) { return static_cast<int8_t>(static_cast<uint8_t>(v)); }

int Wrap(int v, int mask) { return v & mask; }

void RefreshHunger(Creature& c) {
    c.Receptors[kSlotHunger] =
        c.Fuel > 1.0f ? LowByte(Trunc(std::sqrt(static_cast<double>(c.Fuel)))) : int8_t(0);
}

void RefreshTime(const World& world, Creature& c) {
    const int64_t k = (world.Iteration / 4) % 64;
    c.Receptors[kSlotTime] = LowByte(96 - 3 * k);
}

void RefreshCoordinates(Creature& c) {
    c.Receptors[kSlotX] = LowByte(c.CellX / 2);
    c.Receptors[kSlotY] = LowByte(c.CellY / 2);
}

// The blue block's last cell lies one past the vector, in the record's view
// flag byte.
int8_t& BlueViewSlot(Creature& c, int slot) {
    return slot < kReceptorCount ? c.Receptors[slot] : c.ViewFlag;
}

void RefreshCreatureView(World& world, Creature& c) {
    const int mask = world.Set.FieldMask;
    for (int dx = -2; dx <= 2; ++dx) {
        const int x = Wrap(c.CellX + dx, mask);
        for (int dy = -2; dy <= 2; ++dy) {
            const int y = Wrap(c.CellY + dy, mask);
            const int offset = 5 * dx + dy;
            c.Receptors[kGreenViewCentre + offset] =
                world.Grid(kKindGreen, x, y) != kNoCreature ? kSignalOn : int8_t(0);
            BlueViewSlot(c, kBlueViewCentre + offset) =
                world.Grid(kKindBlue, x, y) != kNoCreature ? kSignalOn : int8_t(0);
        }
    }
}

void RefreshBackgroundView(const World& world, Creature& c) {
    if (!world.Set.RBg || !world.Set.Bg) {
        std::memset(c.Receptors + kBgFirstSlot, 0, kBgSlotCount);
        return;
    }
    const int mask = world.Set.FieldMask;
    for (int dx = -1; dx <= 1; ++dx) {
        const int x = Wrap(c.CellX + dx, mask);
        for (int dy = -1; dy <= 1; ++dy) {
            const uint32_t p = world.Bg.At(x, Wrap(c.CellY + dy, mask));
            const int offset = 3 * dx + dy;
            c.Receptors[kBgRedCentre + offset] = static_cast<int8_t>(((p >> 16) & 0xFF) / 2);
            c.Receptors[kBgGreenCentre + offset] = static_cast<int8_t>(((p >> 8) & 0xFF) / 2);
            c.Receptors[kBgBlueCentre + offset] = static_cast<int8_t>((p & 0xFF) / 2);
        }
    }
}

void RefreshMemoryBeforePasses(const World& world, Creature& c) {
    if (!world.Set.MemOn) return;
    if (world.Set.MemRecur)
        std::memcpy(c.Receptors, c.Effectors, kMemoryCount);
    else
        std::memset(c.Receptors, 0, kMemoryCount);
}

}  // namespace

void RefreshReceptors(World& world, Creature& c) {
    const Settings& set = world.Set;
    if (set.RFuel) RefreshHunger(c);
    if (set.RTime) RefreshTime(world, c);
    if (set.RXY) RefreshCoordinates(c);
    if (set.RNeig) RefreshCreatureView(world, c);
    RefreshBackgroundView(world, c);
    RefreshMemoryBeforePasses(world, c);
    if (set.RRandom) c.Receptors[kSlotRandom] = static_cast<int8_t>(world.Random(251) - 125);
}

void HearNeighbours(World& world, Creature& c) {
    const int mask = world.Set.FieldMask;
    for (int dx = -1; dx <= 1; ++dx) {
        const int x = Wrap(c.CellX + dx, mask);
        for (int dy = -1; dy <= 1; ++dy) {
            const CreatureId n = world.Grid(kKindBlue, x, Wrap(c.CellY + dy, mask));
            // A neighbour's speech toward this cell is its effector for the
            // opposite offset.
            c.Receptors[kHearingCentre + 3 * dx + dy] =
                n != kNoCreature ? world[n].Effectors[kSpeechCentre - 3 * dx - dy] : int8_t(0);
        }
    }
}

}  // namespace ambrel
