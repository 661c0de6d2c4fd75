#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "persistence/GeneFile.h"
#include "support/RecordingFrontEnd.h"
#include "world/Store.h"

namespace ambrel {

// The bytes of a file, and of a creature record as it lies in memory.
inline std::vector<char> FileChars(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<char> Bytes(const Creature& c) {
    const auto* p = reinterpret_cast<const char*>(&c);
    return {p, p + sizeof c};
}

// A world working in a fresh temporary folder, removed at the end.
class GeneFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/ambrel-gene-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        world.WorkDir = dir.string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path GenePath() const { return dir / kGeneFileName; }

    // A living creature of the age and fuel made Best; `shape` fills in the
    // rest before it is placed.
    template <class Shape>
    Creature& AddBest(int32_t age, float fuel, Shape&& shape) {
        const CreatureId id = AllocateCreature(world);
        Creature& c = world[id];
        c.Age = age;
        c.Fuel = fuel;
        shape(c);
        InsertCreature(world, id);
        world.Best = id;
        return c;
    }

    World world;
    RecordingFrontEnd front{world};
    std::filesystem::path dir;
};

}  // namespace ambrel
