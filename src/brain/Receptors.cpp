#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "brain/Brain.h"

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

// True when the offsets -half..half from v stay inside 0..mask unwrapped.
bool Unwrapped(int v, int half, int mask) {
    return v - half >= 0 && v + half <= mask;
}

// Bit j: the Grid column holds a creature at row rows[j]. Any row, wrapped.
uint32_t OccupiedAt(const CreatureId* column, const int (&rows)[5]) {
    uint32_t bits = 0;
    for (int j = 0; j < 5; ++j) bits |= uint32_t(column[rows[j]] != kNoCreature) << j;
    return bits;
}

// The same for five consecutive rows from first: one vector compare for four.
uint32_t OccupiedFrom(const CreatureId* first) {
#if defined(__SSE2__)
    static_assert(sizeof(CreatureId) == 4);
    const __m128i ids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i empty = _mm_cmpeq_epi32(ids, _mm_setzero_si128());
    const uint32_t four = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(empty))) ^ 0xFu;
    return four | uint32_t(first[4] != kNoCreature) << 4;
#else
    const int rows[5] = {0, 1, 2, 3, 4};
    return OccupiedAt(first, rows);
#endif
}

// Bit 5 * i + j: the kind's Grid holds a creature at column offset i - 2 and
// row offset j - 2, the order of the view's slots.
uint32_t ViewBits(World& world, int kind, const Block<2>& block, bool rowsUnwrapped) {
    uint32_t bits = 0;
    for (int i = 0; i < 5; ++i) {
        const CreatureId* column = &world.Grid(kind, block.Cols[i], 0);
        bits |=
            (rowsUnwrapped ? OccupiedFrom(column + block.Rows[0]) : OccupiedAt(column, block.Rows))
            << (5 * i);
    }
    return bits;
}

// Byte k of out = 125 when bit k of bits is set, else 0; 16 bytes.
void SignalsFromBits(uint32_t bits16, int8_t* out) {
#if defined(__SSE2__)
    __m128i b = _mm_cvtsi32_si128(int(bits16));
    b = _mm_unpacklo_epi8(b, b);
    b = _mm_unpacklo_epi16(b, b);
    b = _mm_unpacklo_epi32(b, b);  // the low byte in lanes 0..7, the next in 8..15
    const __m128i bit = _mm_set1_epi64x(int64_t(0x8040201008040201ull));
    const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(b, bit), bit);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(set, _mm_set1_epi8(kSignalOn)));
#else
    for (int k = 0; k < 16; ++k) out[k] = (bits16 >> k) & 1 ? kSignalOn : int8_t(0);
#endif
}

// The green block (slots 64..88) and the blue block (89..113) are one run of
// 50 flags; the blue block's last cell lies one past the vector, in the view
// flag byte.
void RefreshCreatureView(World& world, Creature& c) {
    const int mask = world.Params.FieldMask;
    const Block<2> block(c, mask);
    const bool rowsUnwrapped = Unwrapped(c.CellY, 2, mask);
    const uint64_t bits = uint64_t(ViewBits(world, kKindGreen, block, rowsUnwrapped)) |
                          uint64_t(ViewBits(world, kKindBlue, block, rowsUnwrapped)) << 25;
    static_assert(kBlueViewFirst == kGreenViewFirst + 25);
    int8_t* view = c.Receptors + kGreenViewFirst;
    SignalsFromBits(uint32_t(bits), view);
    SignalsFromBits(uint32_t(bits >> 16), view + 16);
    SignalsFromBits(uint32_t(bits >> 32), view + 32);
    view[48] = (bits >> 48) & 1 ? kSignalOn : int8_t(0);
    c.ViewFlag = (bits >> 49) & 1 ? kSignalOn : int8_t(0);
}

void RefreshBackgroundView(const World& world, Creature& c) {
    int8_t* view = c.Receptors + kBgViewFirst;  // the red, green and blue blocks
    if (!world.Params.RBg || !world.Params.Bg) {
        std::memset(view, 0, kBgViewSlots);
        return;
    }
    const Block<1> block(c, world.Params.FieldMask);
    for (int j = 0; j < 3; ++j) {
        const uint32_t* row = world.Bg.Row(block.Rows[j]);
        for (int i = 0; i < 3; ++i) {
            const uint32_t p = row[block.Cols[i]];
            view[3 * i + j] = static_cast<int8_t>((p >> 17) & 0x7F);
            view[9 + 3 * i + j] = static_cast<int8_t>((p >> 9) & 0x7F);
            view[18 + 3 * i + j] = static_cast<int8_t>((p >> 1) & 0x7F);
        }
    }
}

void RefreshMemoryBeforePasses(const World& world, Creature& c) {
    if (!world.Params.MemOn) return;
    if (world.Params.MemRecur)
        std::memcpy(c.Receptors, c.Effectors, kMemoryCount);
    else
        std::memset(c.Receptors, 0, kMemoryCount);
}

}  // namespace

void PrefetchSurroundings(World& world, const Creature& c) {
    const Block<2> block(c, world.Params.FieldMask);
    if (world.Params.RNeig)
        for (const int kind : {kKindGreen, kKindBlue})
            for (const int x : block.Cols) {
                __builtin_prefetch(&world.Grid(kind, x, block.Rows[0]));
                __builtin_prefetch(&world.Grid(kind, x, block.Rows[4]));
            }
    if (world.Params.RBg && world.Params.Bg)
        for (int j = 1; j <= 3; ++j) {
            __builtin_prefetch(&world.Bg.At(block.Cols[1], block.Rows[j]));
            __builtin_prefetch(&world.Bg.At(block.Cols[3], block.Rows[j]));
        }
}

void RefreshReceptors(World& world, Creature& c) {
    const Settings& set = world.Params;
    if (set.RFuel) RefreshHunger(c);
    if (set.RTime) RefreshTime(world, c);
    if (set.RXY) RefreshCoordinates(c);
    if (set.RNeig) RefreshCreatureView(world, c);
    RefreshBackgroundView(world, c);
    RefreshMemoryBeforePasses(world, c);
    if (set.RRandom) c.Receptors[kSlotRandom] = static_cast<int8_t>(world.Random(251) - 125);
}

void HearNeighbours(World& world, Creature& c) {
    const Block<1> block(c, world.Params.FieldMask);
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
