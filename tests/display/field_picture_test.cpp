/*
 * Checks how a creature is painted into the field picture and how that picture is resized, rebuilt
 * and shown, by comparing exact 32-bit pixel words. Most tests place a creature record in a World,
 * set drawing switches in Params, call CellUpdate and read the pixel back from Field. The later
 * ones treat the picture as a whole: ResizeFieldPicture fits it to FieldMask, RebuildField refills
 * it from Bg or with black, and BlitField copies it to FieldView. A new FieldMask takes effect on
 * the picture through ResizeFieldPicture, so that call follows each change of the mask.
 */
#include <gtest/gtest.h>

#include <memory>

#include "display/FieldPicture.h"
#include "display/Views.h"
#include "world/Store.h"

namespace ambrel {
namespace {

class FieldPictureTest : public ::testing::Test {
  protected:
    // The picture starts black with background and two-by-two drawing off, so a pixel that is
    // still 0 was not painted. Tests then turn on the switches they are about.
    FieldPictureTest() : world(std::make_unique<World>()) {
        w().Params.Bg = false;
        w().Params.Two = false;
        w().Field.Fill(0);
    }

    World& w() { return *world; }

    // A creature record outside the lists; CellUpdate enters it in the Grid.
    CreatureId Make(int kind, int x, int y, float fuel = 100.0f, uint32_t color = 0x00123456) {
        const CreatureId id = AllocateCreature(w());
        Creature& c = w()[id];
        c.Kind = uint8_t(kind);
        c.CellX = x;
        c.CellY = y;
        c.Fuel = fuel;
        c.Color = color;
        return id;
    }

    uint32_t Pixel(int x, int y) { return w().Field.At(x, y); }

    std::unique_ptr<World> world;
};

// One row for the colour choice. maxFuelSeen and maxAgeSeen are the scales that fuel and age are
// divided by; a value may exceed its scale, which is how the carry rows are reached.
struct ColourCase {
    const char* name;
    int kind;
    bool showMass;
    bool showAge;
    float fuel;
    float maxFuelSeen;
    int32_t age;
    int32_t maxAgeSeen;
    uint32_t expected;
};

// Fuel gives v = 150 x fuel / MaxFuelSeen, plus 80; age gives v = 190 x age / MaxAgeSeen, plus 64.
// Half the fuel scale is 75 + 80 = 155, or 0x9B. Greens hold the level in the green byte; blues
// repeat it in three bytes for fuel and in green and blue for age. The level is not clamped: 176 +
// 80 = 256 spills into the next byte, so 0x0000FF00 is followed by 0x00010000.
TEST_F(FieldPictureTest, ColourWordOfEachRule) {
    const ColourCase cases[] = {
        {"green fuel at the scale", 0, true, false, 300.0f, 300.0f, 0, 1, 0x0000E600},
        {"blue fuel at the scale", 1, true, false, 300.0f, 300.0f, 0, 1, 0x00E6E6E6},
        {"green half the scale", 0, true, false, 50.0f, 100.0f, 0, 1, 0x00009B00},
        {"blue half the scale", 1, true, false, 50.0f, 100.0f, 0, 1, 0x009B9B9B},
        {"green fuel v 175, no carry", 0, true, false, 175.0f, 150.0f, 0, 1, 0x0000FF00},
        {"green fuel v 176 carries", 0, true, false, 176.0f, 150.0f, 0, 1, 0x00010000},
        {"blue fuel v 176 carries", 1, true, false, 176.0f, 150.0f, 0, 1, 0x01010100},
        {"green age at the scale", 0, false, true, 10.0f, 1.0f, 1000, 1000, 0x0000FE00},
        {"blue age at the scale", 1, false, true, 10.0f, 1.0f, 1000, 1000, 0x0000FEFE},
        {"green age v 191, no carry", 0, false, true, 10.0f, 1.0f, 191, 190, 0x0000FF00},
        {"green age v 192 carries", 0, false, true, 10.0f, 1.0f, 192, 190, 0x00010000},
        {"blue age v 192 carries", 1, false, true, 10.0f, 1.0f, 192, 190, 0x00010100},
        {"fuel before age", 0, true, true, 300.0f, 300.0f, 1000, 1000, 0x0000E600},
        {"plain green", 0, false, false, 10.0f, 1.0f, 5, 1, 0x0000FF00},
        {"plain blue takes its colour", 1, false, false, 10.0f, 1.0f, 5, 1, 0x00123456},
    };
    // The rows share one world and one cell, so each sets both switches and both scales, and its
    // creature overwrites the pixel of the row before.
    for (const ColourCase& k : cases) {
        SCOPED_TRACE(k.name);
        w().Params.ShowMass = k.showMass;
        w().Params.ShowAge = k.showAge;
        w().MaxFuelSeen = k.maxFuelSeen;
        w().MaxAgeSeen = k.maxAgeSeen;
        const CreatureId id = Make(k.kind, 7, 9, k.fuel);
        w()[id].Age = k.age;
        CellUpdate(w(), id);
        EXPECT_EQ(Pixel(7, 9), k.expected);
    }
}

TEST_F(FieldPictureTest, AgeProductIsA32BitInteger) {
    // 20 000 000 x 190 wraps to a negative 32-bit product.
    w().Params.ShowAge = true;
    w().MaxAgeSeen = 1 << 30;
    const CreatureId id = Make(0, 3, 3);
    w()[id].Age = 20000000;
    CellUpdate(w(), id);
    // 3 800 000 000 - 2^32 is -494 967 296, and divided by 2^30 about -0.46, which truncates to v
    // = 0 and pixel 0x4000. A 64-bit product would give v = 3 and 0x4300, so the pixel tells the
    // two apart. Multiplying unsigned keeps the wrap well defined here.
    const int32_t product = int32_t(uint32_t(20000000) * 190u);
    const auto v = uint32_t(int64_t(double(product) / double(1 << 30)));
    EXPECT_LT(product, 0);
    EXPECT_EQ(Pixel(3, 3), v * 256u + 0x4000u);
}

struct DrawCase {
    const char* name;
    int kind;
    bool trace;
    bool onlyBest;
    bool isBest;
    bool path;
    bool greenOn;
    bool drawn;
};

// Path suppresses the plain colour for both kinds. Otherwise a green follows GreenOn, and a blue
// is drawn unless Trace is on and isBest differs from OnlyBest: Trace alone leaves the best out,
// both together show the best alone.
TEST_F(FieldPictureTest, DrawDecision) {
    const DrawCase cases[] = {
        {"blue, no trace", 1, false, false, false, false, true, true},
        {"blue best, no trace", 1, false, false, true, false, true, true},
        {"trace: others drawn", 1, true, false, false, false, true, true},
        {"trace: the best is not", 1, true, false, true, false, true, false},
        {"trace + only best: the best", 1, true, true, true, false, true, true},
        {"trace + only best: others not", 1, true, true, false, false, true, false},
        {"path hides blues", 1, false, false, false, true, true, false},
        {"green on", 0, false, false, false, false, true, true},
        {"green off", 0, false, false, false, false, false, false},
        {"green ignores trace", 0, true, true, false, false, true, true},
        {"path hides greens", 0, false, false, false, true, true, false},
    };
    for (const DrawCase& k : cases) {
        SCOPED_TRACE(k.name);
        w().Field.Fill(0);
        w().Params.Trace = k.trace;
        w().Params.OnlyBest = k.onlyBest;
        w().Params.Path = k.path;
        w().Params.GreenOn = k.greenOn;
        const CreatureId id = Make(k.kind, 100, 100, 10.0f, 0x00ABCDEF);
        // Needs the id from Make, and is reset to kNoCreature in the other rows so that an earlier
        // row's best does not carry over.
        w().Best = k.isBest ? id : kNoCreature;
        CellUpdate(w(), id);
        const uint32_t drawnWord = k.kind == 0 ? 0x0000FF00u : 0x00ABCDEFu;
        // Compares with the creature's colour and not with 0, because in path mode a fuelled blue
        // still leaves a relief pixel, 0x00000001 on black.
        EXPECT_EQ(Pixel(100, 100) == drawnWord, k.drawn);
        // The Grid entry is made whether or not the creature is painted.
        EXPECT_EQ(w().Grid(k.kind, 100, 100), id);
    }
}

// Zero fuel holds back the painting alone. The red background word turning to 0 proves that the
// mark was laid, since a skipped mark would leave 0x00FF0000.
TEST_F(FieldPictureTest, CreatureWithoutFuelEntersGridAndLaysMarkButIsNotDrawn) {
    w().Params.Marks = true;
    w().Bg.At(20, 30) = 0x00FF0000;  // effector 22 is 0: the mark is erased
    const CreatureId id = Make(1, 20, 30, 0.0f);
    CellUpdate(w(), id);
    EXPECT_EQ(w().Grid(1, 20, 30), id);
    EXPECT_EQ(w().Bg.At(20, 30), 0u);
    EXPECT_EQ(Pixel(20, 30), 0u);
}

// The square grows right and down from the creature's cell. Where it would leave the picture it
// shrinks to one pixel, not to the two that still fit; at column last - 1 it just fits and gives
// 4.
TEST_F(FieldPictureTest, TwoByTwoFallsBackToOnePixelAtTheLastColumnAndRow) {
    w().Params.Two = true;
    const int last = w().Params.FieldMask;
    struct {
        int x, y;
        int pixels;
    } cases[] = {{last, 5, 1}, {5, last, 1}, {last - 1, 0, 4}, {last, last, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        w().Field.Fill(0);
        CellUpdate(w(), Make(1, k.x, k.y, 10.0f, 0x00102030));
        int count = 0;
        // Counting over the whole picture also catches pixels that wrapped round to the opposite
        // edge.
        for (uint32_t p : w().Field.Words()) count += p == 0x00102030u;
        EXPECT_EQ(count, k.pixels);
        EXPECT_EQ(Pixel(k.x, k.y), 0x00102030u);
    }
    // The fuel and age colours are always one pixel.
    w().Field.Fill(0);
    w().Params.ShowMass = true;
    CellUpdate(w(), Make(1, 10, 10));
    EXPECT_NE(Pixel(10, 10), 0u);
    EXPECT_EQ(Pixel(11, 10), 0u);
    EXPECT_EQ(Pixel(10, 11), 0u);
}

// Path mode uses the pixel as a visit counter. With s the sum of the three colour bytes, the new
// word holds (s + 1) / 3 in each byte, with the remainder added to the lowest: sum 3 gives
// 0x00010101 and sum 4 gives 0x00010102.
TEST_F(FieldPictureTest, ReliefRaisesTheChannelSumByOnePerVisit) {
    w().Params.Path = true;
    const CreatureId id = Make(1, 40, 50);
    const uint32_t expected[] = {0x00000001, 0x00000002, 0x00010101, 0x00010102};
    for (uint32_t word : expected) {
        CellUpdate(w(), id);
        EXPECT_EQ(Pixel(40, 50), word);
    }
    // White carries into the top byte, which shows black and starts again.
    w().Field.At(40, 50) = 0x00FFFFFF;
    CellUpdate(w(), id);
    // White has sum 765, so the next is 766: 255 in each byte and remainder 1, and 0x00FFFFFF + 1
    // is 0x01000000. The top byte is left out of the sum, so the following visit counts from 0.
    EXPECT_EQ(Pixel(40, 50), 0x01000000u);
    CellUpdate(w(), id);
    EXPECT_EQ(Pixel(40, 50), 0x00000001u);
}

TEST_F(FieldPictureTest, ReliefIgnoresGreensAndFuellessBlues) {
    w().Params.Path = true;
    CellUpdate(w(), Make(0, 1, 1));
    CellUpdate(w(), Make(1, 2, 2, -1.0f));
    EXPECT_EQ(Pixel(1, 1), 0u);
    EXPECT_EQ(Pixel(2, 2), 0u);
}

class BestCircleTest : public FieldPictureTest {
  protected:
    BestCircleTest() {
        w().Params.OnlyBest = true;
        w().Params.GreenOn = false;
    }
    // Draws a fuelless best at (x, y) so that only the circle is painted.
    void DrawBestAt(int x, int y) {
        // Best has to be set before CellUpdate, which draws the circle round the creature named
        // there.
        const CreatureId id = Make(1, x, y, 0.0f);
        w().Best = id;
        CellUpdate(w(), id);
    }
};

// Radius 14 gives 14 + 1 + 14 = 29 pixels on each axis. The starting bounds are impossible values,
// so a picture without a circle fails the checks below.
TEST_F(BestCircleTest, CircleIs29PixelsAcrossCentredOnTheBest) {
    DrawBestAt(100, 200);
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
    for (int y = 0; y < w().Field.Height(); ++y)
        for (int x = 0; x < w().Field.Width(); ++x) {
            const uint32_t p = Pixel(x, y);
            if (p == 0) continue;
            EXPECT_EQ(p, 0x00FFFFFFu);
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_EQ(minX, 86);
    EXPECT_EQ(maxX, 114);
    EXPECT_EQ(minY, 186);
    EXPECT_EQ(maxY, 214);
    EXPECT_EQ(Pixel(100, 186), 0x00FFFFFFu);
    EXPECT_EQ(Pixel(86, 200), 0x00FFFFFFu);
    EXPECT_EQ(Pixel(100, 200), 0u);  // outline only
}

TEST_F(BestCircleTest, CircleIsClippedAtACornerNotWrapped) {
    DrawBestAt(0, 0);
    const int side = w().Field.Width();
    int white = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (Pixel(x, y) != 0) {
                ++white;
                EXPECT_LE(x, 14);
                EXPECT_LE(y, 14);
            }
    EXPECT_GT(white, 0);
    EXPECT_EQ(Pixel(14, 0), 0x00FFFFFFu);
    EXPECT_EQ(Pixel(0, 14), 0x00FFFFFFu);
    // Wrapping x = -14 by the field mask would land on this column, so black here shows that the
    // left half was cut off.
    EXPECT_EQ(Pixel(side - 14, 0), 0u);
}

// (114, 100) is the circle's rightmost point, white if a circle is drawn. Each half breaks one of
// the two conditions.
TEST_F(BestCircleTest, CircleNeedsOnlyBestWithoutTrace) {
    w().Params.Trace = true;
    DrawBestAt(100, 100);
    EXPECT_EQ(Pixel(114, 100), 0u);
    w().Params.Trace = false;
    w().Params.OnlyBest = false;
    DrawBestAt(100, 100);
    EXPECT_EQ(Pixel(114, 100), 0u);
}

TEST_F(FieldPictureTest, RebuildCopiesTheBackgroundSquareOrFillsBlack) {
    w().Params.FieldMask = 127;
    ResizeFieldPicture(w());
    // Each word names its source, because x stays below 1000: (127, 3) holds 3127, while swapped
    // axes would give 127003.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) w().Bg.At(x, y) = uint32_t(x + 1000 * y);
    w().Field.Fill(0x00777777);
    w().Params.Bg = true;
    RebuildField(w());
    EXPECT_EQ(w().Field.Width(), 128);
    EXPECT_EQ(Pixel(0, 0), 0u);
    EXPECT_EQ(Pixel(127, 3), 127u + 3000u);
    EXPECT_EQ(Pixel(5, 127), 5u + 127000u);
    w().Params.Bg = false;
    RebuildField(w());
    for (uint32_t p : w().Field.Words()) ASSERT_EQ(p, 0u);
}

TEST_F(FieldPictureTest, RebuildPadsASmallBackgroundWithBlack) {
    w().Bg.Reset(100, 60, 0x00445566);
    // A grey start proves that the black beyond the background is written by the rebuild and not
    // left over.
    w().Field.Fill(0x00777777);
    w().Params.Bg = true;
    RebuildField(w());
    EXPECT_EQ(Pixel(99, 59), 0x00445566u);
    EXPECT_EQ(Pixel(100, 0), 0u);
    EXPECT_EQ(Pixel(0, 60), 0u);
    EXPECT_EQ(Pixel(511, 511), 0u);
}

// A resize keeps the overlap of the old and new squares: growing from 128 to 256 adds black at
// column and row 128, and shrinking to 64 keeps the corner.
TEST_F(FieldPictureTest, ResizeKeepsTopLeftContentAndBlackensNewArea) {
    w().Params.FieldMask = 127;
    ResizeFieldPicture(w());
    EXPECT_TRUE(w().FieldPictureMade);
    w().Field.Fill(0x00ABCDEF);
    w().Params.FieldMask = 255;
    ResizeFieldPicture(w());
    EXPECT_EQ(w().Field.Width(), 256);
    EXPECT_EQ(w().Field.Height(), 256);
    EXPECT_EQ(Pixel(127, 127), 0x00ABCDEFu);
    EXPECT_EQ(Pixel(128, 0), 0u);
    EXPECT_EQ(Pixel(0, 128), 0u);
    EXPECT_EQ(Pixel(255, 255), 0u);
    w().Params.FieldMask = 63;
    ResizeFieldPicture(w());
    EXPECT_EQ(w().Field.Width(), 64);
    EXPECT_EQ(Pixel(63, 63), 0x00ABCDEFu);
}

class BlitTest : public FieldPictureTest {
  protected:
    // Each pixel encodes its source, x in the low 12 bits and y above them. The view's filler
    // would read as x = 0xEEE = 3822, beyond the sides used here, so it cannot pass for a copied
    // pixel.
    void UseField(int side) {
        w().Params.FieldMask = side - 1;
        ResizeFieldPicture(w());
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) w().Field.At(x, y) = uint32_t(x | (y << 12));
        ViewsOf(w()).FieldView.Fill(0x00EEEEEE);
    }
    uint32_t View(int x, int y) { return ViewsOf(w()).FieldView.At(x, y); }
};

TEST_F(BlitTest, OneToOneFillsOnlyTheTopLeftSquare) {
    UseField(128);
    BlitField(w());
    EXPECT_EQ(View(127, 127), 127u | (127u << 12));
    EXPECT_EQ(View(128, 0), 0x00EEEEEEu);
    EXPECT_EQ(View(0, 128), 0x00EEEEEEu);
    // Refills the view so that DrawFieldToView is judged on its own and not by what BlitField
    // left.
    UseField(128);
    DrawFieldToView(w());
    EXPECT_EQ(View(127, 5), 127u | (5u << 12));
    EXPECT_EQ(View(511, 511), 0x00EEEEEEu);
}

TEST_F(BlitTest, StretchRepeatsOrDropsPixelsInto511Square) {
    w().Params.ImageScale = true;
    // A side of 128 repeats columns to fill 511, while a side of 512 has to drop exactly one.
    for (int side : {128, 512}) {
        SCOPED_TRACE(side);
        UseField(side);
        BlitField(w());
        // Nearest neighbour: every view pixel is a source pixel, rows and columns
        // advance monotonically, and the corners map to the corners.
        int lastX = -1;
        int distinctX = 0;
        for (int x = 0; x < 511; ++x) {
            const int sx = int(View(x, 0) & 0xFFF);
            ASSERT_GE(sx, lastX);
            distinctX += sx != lastX;
            lastX = sx;
            // Row 300 must pick the same source columns as row 0, so the horizontal mapping does
            // not depend on the row.
            EXPECT_EQ(View(x, 300) & 0xFFF, uint32_t(sx));
        }
        EXPECT_EQ(View(0, 0), 0u);
        EXPECT_EQ(View(510, 510), uint32_t((side - 1) | ((side - 1) << 12)));
        // Counts changes of source column. With 128 each one appears; with 512 there is room for
        // 511.
        EXPECT_EQ(distinctX, std::min(side, 511));
        EXPECT_EQ(View(511, 0), 0x00EEEEEEu);
        EXPECT_EQ(View(0, 511), 0x00EEEEEEu);
    }
}

}  // namespace
}  // namespace ambrel
