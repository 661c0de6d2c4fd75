/*
 * Adds new creatures to the world, greens first and then blues, in numbers drawn from the rates
 * GreenAdd and RedAdd. A green's cell comes from one of three placement rules and is dropped
 * without a retry when it may not stand there, so fewer greens than drawn can appear. Blues go
 * through no such test.
 */
#include "life/Spawn.h"

#include "heredity/Creation.h"

namespace ambrel {
namespace {

struct Cell {
    int32_t X;
    int32_t Y;
};

// Moves one coordinate of (x, y) onto a bed line, chosen by the quadrant.
Cell OntoBed(Cell p, int32_t fieldMask) {
    // With fieldMask 511, h is 255: (100, 50) is in the first quadrant, so Y becomes 48 - 9 = 39.
    // The final mask wraps negative results: (60, 10) gives 8 - 15 = -7, hence 505.
    const int32_t h = fieldMask / 2;
    constexpr int32_t kClearLow3 = ~7;
    if (p.X < h && p.Y < h)
        p.Y = ((p.Y & kClearLow3) - ((p.X / 4) & 15)) & fieldMask;
    else if (p.X < h)
        p.X = ((p.X & kClearLow3) - ((p.Y / 4) & 15)) & fieldMask;
    else if (p.Y < h)
        p.Y = ((p.Y & kClearLow3) + (p.X & 7)) & fieldMask;
    else
        p.X = ((p.X & kClearLow3) + ((p.Y / 4) & 15)) & fieldMask;
    return p;
}

Cell BedCell(World& world) {
    const int32_t fieldMask = world.Params.FieldMask;
    Cell p;
    // FieldMask must exceed 20, or the bound is not positive.
    p.X = world.Random(uint32_t(fieldMask - 20)) + 10;
    p.Y = world.Random(uint32_t(fieldMask - 20)) + 10;
    return OntoBed(p, fieldMask);
}

// The wander point moves at every attempt, placed or not.
Cell WanderCell(World& world) {
    const int32_t fieldMask = world.Params.FieldMask;
    world.WanderX = (world.WanderX + world.Random(11) - 5) & fieldMask;
    const int32_t x = world.WanderX;
    world.WanderY = (world.WanderY + world.Random(11) - 5) & fieldMask;
    return {x, world.WanderY};
}

Cell UniformCell(World& world) {
    const auto side = uint32_t(world.Params.FieldMask + 1);
    Cell p;
    p.X = world.Random(side);
    p.Y = world.Random(side);
    return p;
}

Cell ChooseGreenCell(World& world) {
    // GreenBars wins when GreenNear is set as well.
    if (world.Params.GreenBars) return BedCell(world);
    if (world.Params.GreenNear) return WanderCell(world);
    return UniformCell(world);
}

bool GreenMayStand(World& world, Cell p) {
    if (world.Params.GreenOnMarks && (world.Bg.At(p.X, p.Y) & 0x00FF0000u) > 0x00400000u)
        return false;
    // Only a blue blocks the cell; a green already there does not.
    return world.Grid(kKindBlue, p.X, p.Y) == kNoCreature;
}

void SpawnGreen(World& world) {
    const Cell p = ChooseGreenCell(world);
    if (!GreenMayStand(world, p)) return;
    const CreatureId id = CreateCreature(world, p.X, p.Y, kKindGreen, false);
    // The factor 256 puts the value into the green byte of the color.
    world[id].Color = uint32_t(world.Random(100) + 100) * 256u;
}

// Blues keep one cell away from the border.
void SpawnBlue(World& world) {
    const auto range = uint32_t(world.Params.FieldMask - 2);
    const int32_t x = world.Random(range) + 1;
    const int32_t y = world.Random(range) + 1;
    const CreatureId id = CreateCreature(world, x, y, kKindBlue, false);
    const auto blue = uint32_t(world.Random(150) + 100);
    const auto green = uint32_t(world.Random(150) + 50);
    world[id].Color = blue + green * 256u;
}

}  // namespace

void Spawn(World& world) {
    const int64_t greens = RateToCount(world.Rand, world.Params.GreenAdd);
    for (int64_t i = 0; i < greens; ++i) SpawnGreen(world);
    const int64_t blues = RateToCount(world.Rand, world.Params.RedAdd);
    for (int64_t i = 0; i < blues; ++i) SpawnBlue(world);
}

}  // namespace ambrel
