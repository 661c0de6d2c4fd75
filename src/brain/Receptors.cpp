#include <cmath>
#include <cstring>

#include "brain/Brain.h"
#include "brain/Slots.h"

namespace ambrel {
namespace {

int8_t LowByte(int64_t v) {
    return static_cast<int8_t>(static_cast<uint8_t>(v));
}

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

// The wrapped columns and rows of a square block around the cell; element
// i is offset i - Half.
template <int Half>
struct Block {
    int Cols[2 * Half + 1];
    int Rows[2 * Half + 1];
    Block(const Creature& c, int mask) {
        for (int i = 0; i <= 2 * Half; ++i) {
            Cols[i] = (c.CellX + i - Half) & mask;
            Rows[i] = (c.CellY + i - Half) & mask;
        }
    }
};

// The blue block's last cell lies one past the vector, in the view flag byte.
void RefreshCreatureView(World& world, Creature& c) {
    const Block<2> block(c, world.Set.FieldMask);
    int8_t green[25], blue[25];
    for (int i = 0; i < 5; ++i) {
        const CreatureId* greens = &world.Grid(kKindGreen, block.Cols[i], 0);
        const CreatureId* blues = &world.Grid(kKindBlue, block.Cols[i], 0);
        for (int j = 0; j < 5; ++j) {
            green[5 * i + j] = greens[block.Rows[j]] != kNoCreature ? kSignalOn : int8_t(0);
            blue[5 * i + j] = blues[block.Rows[j]] != kNoCreature ? kSignalOn : int8_t(0);
        }
    }
    std::memcpy(c.Receptors + kGreenViewFirst, green, 25);
    std::memcpy(c.Receptors + kBlueViewFirst, blue, 24);
    c.ViewFlag = blue[24];
}

void RefreshBackgroundView(const World& world, Creature& c) {
    int8_t view[kBgViewSlots] = {};  // the red, green and blue blocks
    if (world.Set.RBg && world.Set.Bg) {
        const Block<1> block(c, world.Set.FieldMask);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const uint32_t p = world.Bg.At(block.Cols[i], block.Rows[j]);
                view[3 * i + j] = static_cast<int8_t>(((p >> 16) & 0xFF) / 2);
                view[9 + 3 * i + j] = static_cast<int8_t>(((p >> 8) & 0xFF) / 2);
                view[18 + 3 * i + j] = static_cast<int8_t>((p & 0xFF) / 2);
            }
    }
    std::memcpy(c.Receptors + kBgViewFirst, view, sizeof view);
}

void RefreshMemoryBeforePasses(const World& world, Creature& c) {
    if (!world.Set.MemOn) return;
    if (world.Set.MemRecur)
        std::memcpy(c.Receptors, c.Effectors, kMemoryCount);
    else
        std::memset(c.Receptors, 0, kMemoryCount);
}

}  // namespace

void PrefetchSurroundings(World& world, const Creature& c) {
    const Block<2> block(c, world.Set.FieldMask);
    if (world.Set.RNeig)
        for (const int kind : {kKindGreen, kKindBlue})
            for (const int x : block.Cols) {
                __builtin_prefetch(&world.Grid(kind, x, block.Rows[0]));
                __builtin_prefetch(&world.Grid(kind, x, block.Rows[4]));
            }
    if (world.Set.RBg && world.Set.Bg)
        for (int j = 1; j <= 3; ++j) {
            __builtin_prefetch(&world.Bg.At(block.Cols[1], block.Rows[j]));
            __builtin_prefetch(&world.Bg.At(block.Cols[3], block.Rows[j]));
        }
}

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
    const Block<1> block(c, world.Set.FieldMask);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const CreatureId n = world.Grid(kKindBlue, block.Cols[i], block.Rows[j]);
            // What a neighbour says toward this cell is its speech effector
            // for the opposite offset.
            c.Receptors[kHearingFirst + 3 * i + j] =
                n != kNoCreature ? world[n].Effectors[kSpeechFirst + 8 - 3 * i - j] : int8_t(0);
        }
}

}  // namespace ambrel
