/*
 * Checks the picture of the best creature's weights and vectors, its doubled view, its labels and
 * the editing of weights by mouse. The tests write into the creature, call ShowBest or the mouse
 * handler, and read back pixels and readouts. In the picture, weight row r lies at y = 4 + r and
 * column c at x = c; the input vector runs along the top two rows and the output vector down the
 * last two columns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "display/BestView.h"
#include "display/Views.h"
#include "support/RecordingFrontEnd.h"
#include "world/Store.h"

namespace ambrel {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

class BestViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the picture is made, since the start picture takes its corner colour from
        // here.
        world.FaceColor = 0x00D4D0C8;
        MakeBrainPicture(world);
        best = AllocateCreature(world);
        InsertCreature(world, best);
        world.Best = best;
    }

    Creature& Best() { return world[best]; }
    uint32_t Pixel(int x, int y) const { return world.DnaPicture.At(x, y); }
    std::string Label(Readout readout) { return front.Text(readout); }

    World world;
    RecordingFrontEnd front{world};
    CreatureId best = kNoCreature;
};

// The coloured corner is 112 by 36, while the weights reach x = 112 and y = 40, so column 112
// starts out white.
TEST_F(BestViewTest, StartPictureIsWhiteWithAFaceColouredCorner) {
    World fresh;
    fresh.FaceColor = 0x00112233;
    MakeBrainPicture(fresh);
    ASSERT_EQ(fresh.DnaPicture.Width(), 117);
    ASSERT_EQ(fresh.DnaPicture.Height(), 41);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 117; ++x)
            ASSERT_EQ(fresh.DnaPicture.At(x, y), x < 112 && y < 36 ? 0x00112233u : kWhite)
                << x << "," << y;
}

TEST_F(BestViewTest, WeightPixelsCarryValueAndSignedTag) {
    struct Case {
        int row;
        int8_t weight;
        uint8_t tag;
        uint32_t word;
    };
    // The weight plus 128 goes into the low byte for rows 0 to 20 and into bits 16 to 23 from row
    // 21 on. The tag, taken as a signed byte and shifted left by 8, is combined by OR. Tag 60 with
    // weight 0 gives 0x3C80 in row 0; a tag from 128 up sets all the upper bits and hides the
    // weight of a lower row, as in 0xFFFF8000.
    const Case cases[] = {
        {0, -128, 0, 0x00000000},   {0, 0, 60, 0x00003C80},     {0, 127, 0, 0x000000FF},
        {20, 127, 128, 0xFFFF80FF},  // a tag of 128 counts as -128
        {21, -128, 0, 0x00000000},  {21, 0, 60, 0x00803C00},    {36, 127, 0, 0x00FF0000},
        {36, 0, 128, 0xFFFF8000},   {30, 127, 200, 0xFFFFC800},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        // Each case has its own column, so cases that share a row do not overwrite each other.
        Best().Dna[cases[i].row][i] = cases[i].weight;
        Best().DnaTag[cases[i].row][i] = cases[i].tag;
    }

    ShowBest(world);

    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        EXPECT_EQ(Pixel(i, 4 + cases[i].row), cases[i].word) << "case " << i;
    EXPECT_EQ(Pixel(112, 40), 0x00800000u);  // weight 0, tag 0, effector row
    EXPECT_EQ(Pixel(112, 24), 0x00000080u);  // weight 0, tag 0, memory row
}

// Each value plus 128 fills the two low bytes up to index 20 and all three from index 21 on, the
// same split as for the weight rows. So 0 shows as 0x8080 at index 0 and as 0x808080 at index 21.
TEST_F(BestViewTest, VectorPixelsShowMemoryInGreenAndBlue) {
    Best().Receptors[0] = 0;
    Best().Receptors[20] = -128;
    Best().Receptors[21] = 0;
    Best().Receptors[112] = 127;
    Best().Effectors[0] = 0;
    Best().Effectors[20] = 127;
    Best().Effectors[21] = -128;
    Best().Effectors[36] = 0;

    ShowBest(world);

    for (int y : {0, 1}) {
        EXPECT_EQ(Pixel(0, y), 0x00008080u);
        EXPECT_EQ(Pixel(20, y), 0x00000000u);
        EXPECT_EQ(Pixel(21, y), 0x00808080u);
        EXPECT_EQ(Pixel(112, y), 0x00FFFFFFu);
    }
    for (int x : {115, 116}) {
        EXPECT_EQ(Pixel(x, 4), 0x00008080u);
        EXPECT_EQ(Pixel(x, 24), 0x0000FFFFu);
        EXPECT_EQ(Pixel(x, 25), 0x00000000u);
        EXPECT_EQ(Pixel(x, 40), 0x00808080u);
    }
}

// The gaps between the vectors and the matrix are never drawn, so they show the start colours. Row
// 2 turns from the face colour to white at x = 112.
TEST_F(BestViewTest, UnwrittenPixelsKeepTheirStartColour) {
    ShowBest(world);
    for (int x = 0; x < 112; ++x) {
        EXPECT_EQ(Pixel(x, 2), world.FaceColor);
        EXPECT_EQ(Pixel(x, 3), world.FaceColor);
    }
    for (int y = 0; y < 41; ++y) {
        EXPECT_EQ(Pixel(113, y), kWhite);
        EXPECT_EQ(Pixel(114, y), kWhite);
    }
    for (int y = 0; y < 4; ++y) EXPECT_EQ(Pixel(115, y), kWhite);
    EXPECT_EQ(Pixel(112, 2), kWhite);
}

TEST_F(BestViewTest, ViewIsThePictureDoubled) {
    for (int r = 0; r < kDnaRows; ++r)
        for (int c = 0; c < kDnaCols; ++c) Best().Dna[r][c] = static_cast<int8_t>(r * 31 + c);
    ShowBest(world);
    ASSERT_EQ(ViewsOf(world).BestView.Width(), 234);
    ASSERT_EQ(ViewsOf(world).BestView.Height(), 82);
    for (int y = 0; y < 82; ++y)
        for (int x = 0; x < 234; ++x)
            ASSERT_EQ(ViewsOf(world).BestView.At(x, y), Pixel(x / 2, y / 2)) << x << "," << y;
}

TEST_F(BestViewTest, LabelsDescribeTheBest) {
    Best().Age = 812;
    // The fraction is cut off, not rounded: the label reads 523.
    Best().Fuel = 523.9f;
    Best().Generation = 14;
    world.BestFF = 1234567.0f;

    ShowBest(world);

    EXPECT_EQ(Label(Readout::BestId), std::to_string(best));
    EXPECT_EQ(Label(Readout::BestAge), "812");
    EXPECT_EQ(Label(Readout::BestFuel), "523");
    EXPECT_EQ(Label(Readout::BestGeneration), "14");
    EXPECT_EQ(Label(Readout::Fitness), "1 234 567");
}

TEST_F(BestViewTest, WithoutBestOnlyTheIdEmpties) {
    Best().Age = 812;
    ShowBest(world);
    const Picture before = ViewsOf(world).BestView;
    world.Best = kNoCreature;
    // The fixture's own id still reaches the creature. Changing it now would show in the label or
    // the view if either were refreshed.
    Best().Age = 900;
    Best().Dna[0][0] = 1;

    ShowBest(world);
    // This point lies on weight (0, 0), which a left click would otherwise set to 125.
    pbBestDnaMouseDown(world, MouseButton::Left, 0, 8);

    EXPECT_EQ(Label(Readout::BestId), "");
    EXPECT_EQ(Label(Readout::BestAge), "812");
    EXPECT_EQ(ViewsOf(world).BestView.Words(), before.Words());
    EXPECT_EQ(Best().Dna[0][0], 1);
}

TEST_F(BestViewTest, ClickSetsTheWeightUnderThePointer) {
    struct Case {
        MouseButton button;
        int x, y, row, col;
        int8_t weight;
    };
    // The column is x / 2 and the row (y - 8) / 2, so (224, 81) hits row 36, column 112. The left
    // button sets 125, the others -125, and the tag is left alone.
    const Case cases[] = {
        {MouseButton::Left, 0, 8, 0, 0, 125},
        {MouseButton::Right, 224, 81, 36, 112, -125},
        {MouseButton::Middle, 3, 9, 0, 1, -125},
        {MouseButton::Left, 11, 7, 0, 5, 125},  // (7 - 8) div 2 truncates to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        Best().Dna[c.row][c.col] = 0;
        Best().DnaTag[c.row][c.col] = 33;
        pbBestDnaMouseDown(world, c.button, c.x, c.y);
        EXPECT_EQ(Best().Dna[c.row][c.col], c.weight);
        EXPECT_EQ(Best().DnaTag[c.row][c.col], 33);
        const uint32_t v = static_cast<uint32_t>(c.weight + 128);
        // For the right click this is -125 + 128 = 3, shifted to 0x30000; with tag 33 the pixel
        // becomes 0x00032100.
        const uint32_t shown = c.row < 21 ? v : v << 16;
        EXPECT_EQ(Pixel(c.col, 4 + c.row), shown | 33u << 8);  // shown at once
    }
}

TEST_F(BestViewTest, ClickOutsideTheMatrixChangesNoWeight) {
    Best().Age = 5;
    const Creature before = Best();
    // The points miss by row -1, by columns 115 and 113, and by row 37, the last two being one
    // step past the matrix.
    for (auto [x, y] : {std::pair{5, 5}, {230, 40}, {226, 40}, {0, 82}}) {
        pbBestDnaMouseDown(world, MouseButton::Left, x, y);
        EXPECT_EQ(std::memcmp(&Best(), &before, sizeof before), 0) << x << "," << y;
    }
    EXPECT_EQ(Label(Readout::BestAge), "5");  // the view is still refreshed
}

}  // namespace
}  // namespace ambrel
