#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "world/Store.h"
#include "world/World.h"

namespace ambrel::testing {

// A world with a black 512 background and helpers to place creatures.
class BrainTestWorld : public ::testing::Test {
  protected:
    World world;

    Creature& Add(int kind, int cellX, int cellY, float fuel = 100.0f) {
        const CreatureId id = AllocateCreature(world);
        Creature& c = world[id];
        c.Kind = static_cast<uint8_t>(kind);
        c.CellX = cellX;
        c.CellY = cellY;
        c.X = float(cellX) + 0.5f;
        c.Y = float(cellY) + 0.5f;
        c.Fuel = fuel;
        InsertCreature(world, id);
        return c;
    }
    Creature& AddBlue(int cellX, int cellY, float fuel = 100.0f) {
        return Add(kKindBlue, cellX, cellY, fuel);
    }
    Creature& AddGreen(int cellX, int cellY, float fuel = 100.0f) {
        return Add(kKindGreen, cellX, cellY, fuel);
    }

    // A turn begins by taking the creature off its cell.
    void StartTurn(const Creature& c) { world.Grid(c.Kind, c.CellX, c.CellY) = kNoCreature; }

    // Every receptor source off: only the background view (zeroed) and the
    // second memory refresh still write.
    void SilenceReceptors() {
        Settings& s = world.Params;
        s.RFuel = s.RTime = s.RXY = s.RNeig = s.RBg = s.RRandom = s.RSayListen = false;
        s.MemOn = false;
    }

    void SetPixel(int x, int y, uint32_t word) { world.Bg.At(x, y) = word; }
};

// A seed after which Random(n) yields the given values in order.
inline uint32_t SeedFor(uint32_t n, std::initializer_list<uint32_t> draws) {
    for (uint32_t seed = 1;; ++seed) {
        Rng r{seed};
        bool match = true;
        for (uint32_t d : draws) match = match && r.Random(n) == d;
        if (match) return seed;
    }
}

}  // namespace ambrel::testing
