/*
 * Breeds two creatures of one kind on neighbouring cells and checks the generation number the
 * child receives at the edges of the int32_t range. Each case builds its own world, so the child
 * can be read from the head of that kind's list.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "heredity/Encounters.h"
#include "world/Store.h"

namespace ambrel {
namespace {

CreatureId Place(World& w, int kind, int x, int y, int32_t generation) {
    const CreatureId id = AllocateCreature(w);
    Creature& c = w[id];
    c.Kind = uint8_t(kind);
    c.CellX = x;
    c.CellY = y;
    c.X = float(x);
    c.Y = float(y);
    c.Fuel = 1000.0f;
    c.Generation = generation;
    c.Effectors[21] = 9;  // blues always mate
    if (kind == kKindBlue) ++w.BlueCount;
    InsertCreature(w, id);
    return id;
}

// A gene file may hold any generation; the children of the last one wrap
// round instead of overflowing (which the sanitizer build reports).
TEST(GenerationTest, ChildrenOfTheLastGenerationWrapRound) {
    // For blues the child is a + 1 in both rows, so -1 gives 0 although b is INT32_MAX. For greens
    // 3 beside INT32_MAX gives 4, so the larger parent does not decide.
    struct {
        int kind;
        int32_t a, b, child;
    } cases[] = {
        {kKindGreen, INT32_MAX, INT32_MAX, INT32_MIN},
        {kKindGreen, INT32_MAX, 3, 4},
        {kKindBlue, INT32_MAX, 0, INT32_MIN},
        {kKindBlue, -1, INT32_MAX, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.kind << ": " << k.a << ", " << k.b);
        auto w = std::make_unique<World>();
        w->Params.GreenChild = 1.0f;
        w->Params.MutationValue = 0.0f;
        const CreatureId a = Place(*w, k.kind, 20, 20, k.a);
        const CreatureId b = Place(*w, k.kind, 21, 20, k.b);
        if (k.kind == kKindGreen)
            PairGreens(*w, a, b);
        else
            MeetBlues(*w, a, b);
        // b was inserted last and so heads the list; a head still equal to b means nothing was
        // born.
        const CreatureId child = w->KindStats[k.kind].Head;
        ASSERT_NE(child, b) << "no child was born";
        EXPECT_EQ((*w)[child].Generation, k.child);
    }
}

}  // namespace
}  // namespace ambrel
