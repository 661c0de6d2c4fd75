/*
 * Checks how a creature's receptor bytes are filled from the world and from its neighbours'
 * speech. The Receptors tests start from SilenceReceptors, switch on just the source under test,
 * call RefreshReceptors and compare fixed slots; the Hearing tests call HearNeighbours directly.
 * Slots are often given a stale value first, so that a cleared slot can be told from an untouched
 * one. Views are laid out column by column around a centre slot, and their coordinates wrap at the
 * field edge.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "brain/Brain.h"
#include "brain/BrainTestWorld.h"

namespace ambrel {
namespace {

using testing::BrainTestWorld;

class Receptors : public BrainTestWorld {};

TEST_F(Receptors, HungerIsTheTruncatedRootAsALowByte) {
    SilenceReceptors();
    world.Params.RFuel = true;
    struct Case {
        float fuel;
        int slot;
    };
    // The root is cut to a whole number and stored as a signed byte. Fuel 500 gives 22.36, so 22;
    // 16384 gives 128, which reads back as -128; 20000 gives 141, which reads back as 141 - 256 =
    // -115.
    for (const Case k : {Case{0.5f, 0}, Case{1.0f, 0}, Case{1.5f, 1}, Case{500.0f, 22},
                         Case{16384.0f, -128}, Case{20000.0f, -115}}) {
        Creature& c = AddBlue(10, 10, k.fuel);
        // Two cases expect 0, so the slot first gets a value that no case expects.
        c.Receptors[21] = 77;
        RefreshReceptors(world, c);
        EXPECT_EQ(c.Receptors[21], k.slot) << "fuel " << k.fuel;
    }
}

TEST_F(Receptors, TimeFallsEveryFourFramesAndRepeatsEvery256) {
    SilenceReceptors();
    world.Params.RTime = true;
    Creature& c = AddBlue(10, 10);
    struct Case {
        int64_t iteration;
        int slot;
    };
    // The values fit 96 - 3 * ((iteration / 4) % 64): iteration 252 is step 63, so 96 - 189 = -93,
    // and 256 starts again at 96. The last case needs more than 32 bits and must still land on
    // step 1.
    for (const Case k : {Case{0, 96}, Case{3, 96}, Case{4, 93}, Case{7, 93}, Case{252, -93},
                         Case{255, -93}, Case{256, 96}, Case{256LL * 1000000007 + 4, 93}}) {
        world.Iteration = k.iteration;
        RefreshReceptors(world, c);
        EXPECT_EQ(c.Receptors[22], k.slot) << "iteration " << k.iteration;
    }
}

TEST_F(Receptors, CoordinatesAreHalvedCellsAsLowBytes) {
    SilenceReceptors();
    world.Params.RXY = true;
    Creature& c = AddBlue(300, 511);
    RefreshReceptors(world, c);
    // 300 / 2 = 150 is stored as 150 - 256 = -106, and 511 / 2 = 255 as -1.
    EXPECT_EQ(c.Receptors[24], -106);
    EXPECT_EQ(c.Receptors[25], -1);
    c.CellX = 7;
    c.CellY = 0;
    RefreshReceptors(world, c);
    EXPECT_EQ(c.Receptors[24], 3);
    EXPECT_EQ(c.Receptors[25], 0);
}

TEST_F(Receptors, SwitchedOffSourcesKeepTheirSlots) {
    SilenceReceptors();
    // Fuel, a green neighbour and a later iteration give the silenced sources something to write,
    // so a source that ignores its switch would change its slot.
    Creature& c = AddBlue(0, 0, 500.0f);
    AddGreen(1, 1);
    for (int i = 0; i < kReceptorCount; ++i) c.Receptors[i] = int8_t(i - 60);
    int8_t before[kReceptorCount];
    std::memcpy(before, c.Receptors, sizeof before);
    const uint32_t seed = world.Rand.Seed;
    world.Iteration = 40;

    RefreshReceptors(world, c);

    EXPECT_EQ(world.Rand.Seed, seed) << "no draw with RRandom off";
    for (int i = 0; i < kReceptorCount; ++i) {
        // The background slots are the exception: they are zeroed even with their source off,
        // while the other slots keep their bytes.
        if (i >= 26 && i <= 52)
            EXPECT_EQ(c.Receptors[i], 0) << "background slot " << i << " is cleared";
        else
            EXPECT_EQ(c.Receptors[i], before[i]) << "slot " << i;
    }
}

TEST_F(Receptors, RandomSlotTakesExactlyOneDraw) {
    SilenceReceptors();
    world.Params.RRandom = true;
    world.Rand.Seed = 12345;
    // A second generator with the same seed runs in step with the world's. Equal seeds after each
    // refresh show that one number was drawn, no more and no fewer. AddBlue comes after the
    // seeding, so it must not draw either.
    Rng expected{12345};
    Creature& c = AddBlue(5, 5);
    for (int i = 0; i < 3; ++i) {
        RefreshReceptors(world, c);
        EXPECT_EQ(c.Receptors[23], int(expected.Random(251)) - 125);
        EXPECT_EQ(world.Rand.Seed, expected.Seed);
    }
}

TEST_F(Receptors, CreatureViewCoversTheWrapped5x5WithTheLastCellInTheViewFlag) {
    SilenceReceptors();
    world.Params.RNeig = true;
    Creature& c = AddBlue(0, 511);
    StartTurn(c);
    AddGreen(1, 509);   // dx +1, dy -2
    AddGreen(0, 511);   // the same cell
    AddBlue(511, 511);  // dx -1 across the left edge
    AddBlue(2, 0);      // dx +2, dy +1 across the bottom edge: slot 112, never weighted
    AddBlue(2, 1);      // dx +2, dy +2: one past the vector
    // Slot 90 is the blue cell at dx -2, dy -1, which is empty here. The stale 55 must become 0.
    c.Receptors[90] = 55;

    RefreshReceptors(world, c);

    for (int slot = 64; slot <= 88; ++slot) {
        // A cell's slot is centre + 5 * dx + dy, with centre 76 for greens and 101 for blues. The
        // green at dx +1, dy -2 therefore lands in 79.
        const bool seen = slot == 76 + 5 - 2 || slot == 76;
        EXPECT_EQ(c.Receptors[slot], seen ? 125 : 0) << "green slot " << slot;
    }
    for (int slot = 89; slot <= 112; ++slot) {
        const bool seen = slot == 101 - 5 || slot == 112;
        EXPECT_EQ(c.Receptors[slot], seen ? 125 : 0) << "blue slot " << slot;
    }
    // Cell dx +2, dy +2 would be slot 101 + 10 + 2 = 113, one past the last receptor, so its value
    // is kept in ViewFlag. The byte check below pins that field to offset 157 of Creature.
    EXPECT_EQ(c.ViewFlag, 125);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
    EXPECT_EQ(bytes[157], 125);
}

// The views read contiguous Grid columns and background rows away from the
// edges and wrap cell by cell near them; both must equal the plain rule
// everywhere, on the smallest and the largest field.
TEST_F(Receptors, ViewsMatchTheWrappedRuleAtEveryEdgeOfSmallAndLargeFields) {
    SilenceReceptors();
    world.Params.RNeig = world.Params.RBg = world.Params.Bg = true;
    // The fixed seed repeats the same field and places in each run, so a failure can be
    // reproduced.
    std::mt19937 bits(7);
    // The whole Grid and background are filled, beyond the field too, so a
    // read past a wrap shows.
    for (int kind = 0; kind < 2; ++kind)
        for (int x = 0; x < kGridSide; ++x)
            for (int y = 0; y < kGridSide; ++y)
                world.Grid(kind, x, y) = bits() % 3 == 0 ? CreatureId(1 + bits() % 1000) : 0;
    for (auto& p : world.Bg.Words()) p = bits() & 0xFFFFFF;
    Creature& c = AddBlue(0, 0);

    for (const int mask : {31, 511}) {
        world.Params.FieldMask = mask;
        // The listed places put the 5x5 and 3x3 windows across, against and just inside both
        // edges, with the middle and six random ones added. Crossing them for x and y covers the
        // corners too.
        std::vector<int> places = {0, 1, 2, 3, mask / 2, mask - 3, mask - 2, mask - 1, mask};
        for (int k = 0; k < 6; ++k) places.push_back(int(bits() & uint32_t(mask)));
        for (const int x : places)
            for (const int y : places) {
                c.CellX = x;
                c.CellY = y;
                // The expected array starts with the same 99, so slots outside the two views must
                // come back unchanged.
                std::memset(c.Receptors, 99, kReceptorCount);
                c.ViewFlag = 99;
                RefreshReceptors(world, c);

                int8_t want[kReceptorCount + 1];
                std::memset(want, 99, sizeof want);
                for (int dx = -2; dx <= 2; ++dx)
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int kind = 0; kind < 2; ++kind) {
                            const int centre = kind == kKindGreen ? 76 : 101;
                            // Masking wraps both ways: at x 0 and dx -2 with mask 31, -2 & 31 is
                            // 30. At dx +2, dy +2 the blue index is 113, which is why the array
                            // has one extra element.
                            want[centre + 5 * dx + dy] =
                                world.Grid(kind, (x + dx) & mask, (y + dy) & mask) ? 125 : 0;
                        }
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy) {
                        const uint32_t p = world.Bg.At((x + dx) & mask, (y + dy) & mask);
                        want[30 + 3 * dx + dy] = int8_t(((p >> 16) & 0xFF) / 2);
                        want[39 + 3 * dx + dy] = int8_t(((p >> 8) & 0xFF) / 2);
                        want[48 + 3 * dx + dy] = int8_t((p & 0xFF) / 2);
                    }
                for (int slot = 0; slot < kReceptorCount; ++slot)
                    ASSERT_EQ(c.Receptors[slot], want[slot])
                        << "field " << mask + 1 << ", cell " << x << "," << y << ", slot " << slot;
                ASSERT_EQ(c.ViewFlag, want[kReceptorCount]) << "cell " << x << "," << y;
            }
    }
}

TEST_F(Receptors, BlueViewCentreIsEmptyEvenWhenAnotherBlueSharesTheCell) {
    SilenceReceptors();
    world.Params.RNeig = true;
    AddBlue(40, 40);
    Creature& c = AddBlue(40, 40);
    Creature& other = AddBlue(40, 40);
    StartTurn(other);
    StartTurn(c);
    RefreshReceptors(world, c);
    // The test above expects the centre to follow the Grid like any other cell, so this 0 depends
    // on the cell being empty in the blue layer once both turns have started.
    EXPECT_EQ(c.Receptors[101], 0);
}

TEST_F(Receptors, BackgroundViewHalvesEachChannelOfTheWrapped3x3) {
    SilenceReceptors();
    world.Params.RBg = world.Params.Bg = true;
    Creature& c = AddBlue(0, 100);
    SetPixel(511, 99, 0x00FFFFFF);  // dx -1, dy -1: white
    SetPixel(0, 100, 0x00102030);   // the centre
    SetPixel(1, 101, 0x00FF0001);   // dx +1, dy +1

    RefreshReceptors(world, c);

    const int8_t* r = c.Receptors;
    EXPECT_EQ(r[30 - 4], 127);
    EXPECT_EQ(r[39 - 4], 127);
    EXPECT_EQ(r[48 - 4], 127);
    EXPECT_EQ(r[30], 0x10 / 2);
    EXPECT_EQ(r[39], 0x20 / 2);
    EXPECT_EQ(r[48], 0x30 / 2);
    EXPECT_EQ(r[30 + 4], 127);
    EXPECT_EQ(r[39 + 4], 0);
    EXPECT_EQ(r[48 + 4], 0);
    int lit = 0;
    for (int slot = 26; slot <= 52; ++slot) lit += r[slot] != 0;
    // White lights three slots and the centre three. The last pixel lights only its red slot,
    // because its blue value 1 halves to 0.
    EXPECT_EQ(lit, 3 + 3 + 1);
}

TEST_F(Receptors, BackgroundViewNeedsBothSwitches) {
    SilenceReceptors();
    Creature& c = AddBlue(10, 10);
    world.Bg.Fill(0x00FFFFFF);
    // Each pass has exactly one of the two switches on. The white background would give 127 if it
    // were read, and the 99s would stay if the slots were skipped.
    for (const bool rbg : {false, true}) {
        world.Params.RBg = rbg;
        world.Params.Bg = !rbg;
        std::memset(c.Receptors + 26, 99, 27);
        RefreshReceptors(world, c);
        for (int slot = 26; slot <= 52; ++slot) EXPECT_EQ(c.Receptors[slot], 0) << slot;
    }
}

TEST_F(Receptors, FirstMemoryRefresh) {
    SilenceReceptors();
    Creature& c = AddBlue(10, 10);
    struct Case {
        bool memOn, memRecur;
        int expected;  // -1: unchanged
    };
    for (const Case k : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, -1},
                         Case{false, false, -1}}) {
        world.Params.MemOn = k.memOn;
        world.Params.MemRecur = k.memRecur;
        for (int i = 0; i < kMemoryCount; ++i) {
            c.Receptors[i] = int8_t(-i);
            c.Effectors[i] = int8_t(i + 1);
        }
        RefreshReceptors(world, c);
        for (int i = 0; i < kMemoryCount; ++i) {
            // The expected value works as a factor: 1 copies effector i, which holds i + 1, 0
            // clears the slot, and -1 means that the old -i stays.
            const int want = k.expected < 0 ? -i : k.expected * (i + 1);
            EXPECT_EQ(c.Receptors[i], want) << k.memOn << k.memRecur << " slot " << i;
        }
    }
}

class Hearing : public BrainTestWorld {};

TEST_F(Hearing, ALoneCreatureHearsOnlyItself) {
    Creature& c = AddBlue(0, 0);
    for (int i = 23; i <= 31; ++i) c.Effectors[i] = int8_t(i);
    std::memset(c.Receptors + 54, 50, 9);
    HearNeighbours(world, c);
    // Slot 58 is the centre of the 3x3 and takes the creature's own effector 27. The other eight
    // lose their stale 50.
    for (int slot = 54; slot <= 62; ++slot)
        EXPECT_EQ(c.Receptors[slot], slot == 58 ? 27 : 0) << slot;
}

TEST_F(Hearing, ANeighbourIsHeardThroughItsSpeechTowardTheListener) {
    Creature& c = AddBlue(0, 5);
    Creature& left = AddBlue(511, 5);  // dx -1 across the edge
    Creature& below = AddBlue(1, 6);   // dx +1, dy +1
    for (int i = 23; i <= 31; ++i) {
        left.Effectors[i] = int8_t(i);
        below.Effectors[i] = int8_t(-i);
    }
    c.Effectors[27] = 9;
    c.Receptors[57] = 44;  // dx 0, dy -1: an empty cell
    c.Receptors[62] = 44;

    HearNeighbours(world, c);

    // A neighbour at dx, dy is heard in slot 58 + 3 * dx + dy through its effector 27 - 3 * dx -
    // dy, the one pointing back at the listener. The left one gives slot 55 from effector 30, the
    // lower one slot 62 from effector 23.
    EXPECT_EQ(c.Receptors[55], 30);   // 27 - 3 * (-1) - 0
    EXPECT_EQ(c.Receptors[62], -23);  // 27 - 3 - 1
    EXPECT_EQ(c.Receptors[58], 9);
    EXPECT_EQ(c.Receptors[57], 0);
    EXPECT_EQ(c.Receptors[53], -125);
    EXPECT_EQ(c.Receptors[63], 125);
}

}  // namespace
}  // namespace ambrel
