/*
 * Feeds one creature from the background cell it stands on, then moves it. MoveAndFeed picks the
 * path by Kind and the world's switches: a blue is driven by its brain or drifts at random, a
 * green takes a random step. A blue's position lives in X and Y, and its cell is derived from them
 * after the move.
 */
#include "life/Movement.h"

#include "brain/Brain.h"

namespace ambrel {
namespace {

int32_t CellOf(float v, int32_t mask) {
    // The mask wraps the cell around the field, negative values included: with mask 511, -1
    // becomes 511 and 512 becomes 0.
    return int32_t(Trunc(double(v)) & mask);
}

void DeriveCell(const World& world, Creature& c) {
    c.CellX = CellOf(c.X, world.Params.FieldMask);
    c.CellY = CellOf(c.Y, world.Params.FieldMask);
}

void FeedFromBackground(const World& world, Creature& c) {
    if (!world.Params.Bg) return;
    const uint32_t green = (world.Bg.At(c.CellX, c.CellY) >> 8) & 0xFF;
    c.Fuel = float(double(c.Fuel) + double(green) * double(world.Params.KG));
}

void ChargeBrain(const World& world, Creature& c) {
    if (c.Fuel <= 1.0f) return;
    const double cost =
        double(world.BrainLoad) / 112.0 / 36.0 / 125.0 * double(world.Params.BrainPrice);
    c.Fuel = float(double(c.Fuel) - cost);
}

void MoveBlueByBrain(World& world, Creature& c) {
    // Reset first, so that ChargeBrain bills this creature's evaluation and not an earlier one.
    world.BrainLoad = 0;
    EvaluateBrain(world, c);
    DeriveCell(world, c);
    ChargeBrain(world, c);
}

// With brains off X and Y drift freely; only the cell wraps.
void WalkBlueAtRandom(World& world, Creature& c) {
    c.X = float(double(c.X) + double(world.Random(3) - 1));
    c.Y = float(double(c.Y) + double(world.Random(3) - 1));
    DeriveCell(world, c);
}

bool MarkedForGreens(const World& world, int x, int y) {
    return (world.Bg.At(x, y) & 0xFF0000) >= 0x600000;
}

// A green moves by cell only; X and Y keep their creation values.
void StepGreen(World& world, Creature& c) {
    const int32_t mask = world.Params.FieldMask;
    const int32_t nx = (c.CellX + world.Random(3) - 1) & mask;
    const int32_t ny = (c.CellY + world.Random(3) - 1) & mask;
    // The draws are spent even when a mark blocks the step; the green then stays put.
    if (world.Params.GreenOnMarks && MarkedForGreens(world, nx, ny)) return;
    c.CellX = nx;
    c.CellY = ny;
}

}  // namespace

void MoveAndFeed(World& world, Creature& c) {
    FeedFromBackground(world, c);
    if (c.Kind == kKindBlue) {
        if (world.Params.DNA)
            MoveBlueByBrain(world, c);
        else
            WalkBlueAtRandom(world, c);
    } else if (world.Params.GreenMove) {
        StepGreen(world, c);
    }
}

}  // namespace ambrel
