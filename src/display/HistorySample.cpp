/*
 * Gathers one sample of a world's numbers; only the greens are counted here, by walking them, so
 * the other totals must already be current for the frame.
 */
#include "display/HistorySample.h"

#include "world/Store.h"

namespace ambrel {

HistorySample TakeHistorySample(World& world) {
    HistorySample s;
    s.Iteration = world.Iteration;
    ForEachCreature(world, kKindGreen, [&](CreatureId) { ++s.GreenCount; });
    s.BlueCount = world.BlueCount;
    s.GreenFuelSum = world.KindStats[kKindGreen].FuelSum;
    s.BlueFuelSum = world.KindStats[kKindBlue].FuelSum;
    s.BlueCarnivoreFuelSum = world.KindStats[kKindBlue].CarnivoreFuelSum;
    s.BestFF = world.BestFF;
    return s;
}

}  // namespace ambrel
