/*
 * Checks how a background picture enters the world and how creatures' marks change its red byte.
 * LoadBackground finds the file under WorkDir, passes it to world.Decoder, pads the result with
 * black to the field side and refreshes Field and FieldView; here the decoding is replaced by a
 * table of pictures. A missing file gives a black square and no message, while a file that is
 * refused leaves the old picture and adds one message. LayMark, FadeMarks and ClearMarks work on
 * Bg directly, the last two inside the square set by FieldMask.
 */
#include "environment/Background.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "display/Views.h"
#include "environment/ImageDecoder.h"
#include "support/RecordingFrontEnd.h"

namespace ambrel {
namespace {

namespace fs = std::filesystem;

// Decodes by file name from a table; anything else fails with a message.
class FakeDecoder : public ImageDecoder {
  public:
    std::map<std::string, Picture> Pictures;
    // Lets a test show that the decoder was not consulted.
    int Calls = 0;
    bool Decode(const std::string& path, Picture& out, std::string& error) override {
        ++Calls;
        const auto it = Pictures.find(fs::path(path).filename().string());
        if (it == Pictures.end()) {
            error = "bad bitmap header";
            return false;
        }
        out = it->second;
        return true;
    }
};

// Column in the red byte and row in the green, each repeating after 256. The 7 in blue keeps every
// pixel different from black padding.
Picture Gradient(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = uint32_t(0x00010000 * (x & 0xFF) + 0x100 * (y & 0xFF) + 7);
    return p;
}

class BackgroundTest : public ::testing::Test {
  protected:
    World world;
    // Built from world, so world has to be declared before it.
    RecordingFrontEnd front{world};
    FakeDecoder decoder;
    fs::path dir;

    void SetUp() override {
        // Process id and test name keep the directory apart from those of tests running in
        // parallel, which TearDown would otherwise delete.
        dir = fs::temp_directory_path() /
              ("ambrel_bg_" + std::to_string(getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
        world.WorkDir = dir.string();
        world.Decoder = &decoder;
    }
    void TearDown() override { fs::remove_all(dir); }
    // The loader needs an existing file before it asks the decoder. The stub's content does not
    // matter, as FakeDecoder goes by the name.
    void AddFile(const std::string& name) { std::ofstream(dir / name) << "BM"; }
    void AddPicture(const std::string& name, Picture p) {
        AddFile(name);
        decoder.Pictures[name] = std::move(p);
    }
    // Fills the field with a colour, so a load that fails to redraw it is noticed.
    void SetSide(int side) {
        world.Params.FieldMask = side - 1;
        world.Field.Reset(side, side, 0x00ABCDEF);
    }
    std::vector<std::string>& Messages() { return front.Messages; }
};

TEST_F(BackgroundTest, MissingFileGivesABlackSquareOfTheFieldSide) {
    SetSide(128);
    world.Bg = Gradient(300, 300);
    LoadBackground(world, "bg.bmp");
    EXPECT_EQ(world.Bg.Width(), 128);
    EXPECT_EQ(world.Bg.Height(), 128);
    EXPECT_TRUE(std::all_of(world.Bg.Words().begin(), world.Bg.Words().end(),
                            [](uint32_t p) { return p == 0; }));
    EXPECT_EQ(world.Field.At(127, 127), 0u);
    EXPECT_EQ(ViewsOf(world).FieldView.At(0, 0), 0u);
    // The decoder is not asked about a file that does not exist, and its absence is not reported
    // as an error.
    EXPECT_EQ(decoder.Calls, 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(BackgroundTest, LargePictureKeepsItsSizeAndFillsTheFieldSquare) {
    SetSide(128);
    AddPicture("big.bmp", Gradient(600, 400));
    LoadBackground(world, "big.bmp");
    EXPECT_EQ(world.Bg.Width(), 600);
    EXPECT_EQ(world.Bg.Height(), 400);
    // These points have x different from y, such as (5, 122), so swapped axes would be noticed.
    for (int p : {0, 5, 127}) {
        EXPECT_EQ(world.Field.At(p, 127 - p), world.Bg.At(p, 127 - p)) << p;
        EXPECT_EQ(ViewsOf(world).FieldView.At(p, 127 - p), world.Bg.At(p, 127 - p)) << p;
    }
}

// The 10 x 20 picture stays at the top left of the 32 x 32 square, so column 10 and row 20 are the
// first black ones.
TEST_F(BackgroundTest, SmallPictureIsPaddedWithBlack) {
    SetSide(32);
    AddPicture("small.bmp", Gradient(10, 20));
    LoadBackground(world, "small.bmp");
    ASSERT_EQ(world.Bg.Width(), 32);
    ASSERT_EQ(world.Bg.Height(), 32);
    EXPECT_EQ(world.Bg.At(9, 19), Gradient(10, 20).At(9, 19));
    EXPECT_EQ(world.Bg.At(10, 0), 0u);
    EXPECT_EQ(world.Bg.At(0, 20), 0u);
    EXPECT_EQ(world.Bg.At(31, 31), 0u);
    EXPECT_EQ(world.Field.At(31, 31), 0u);
    EXPECT_EQ(world.Field.At(9, 19), world.Bg.At(9, 19));
}

TEST_F(BackgroundTest, PaddingFollowsAnEnlargedField) {
    SetSide(32);
    AddPicture("bars32.bmp", Gradient(32, 32));
    LoadBackground(world, "bars32.bmp");
    // Only the mask changes. PadBackground has to enlarge Bg from 32 to 128 by itself and keep
    // what it holds.
    world.Params.FieldMask = 127;
    PadBackground(world);
    EXPECT_EQ(world.Bg.Width(), 128);
    EXPECT_EQ(world.Bg.Height(), 128);
    EXPECT_EQ(world.Bg.At(31, 31), Gradient(32, 32).At(31, 31));
    EXPECT_EQ(world.Bg.At(127, 0), 0u);
}

TEST_F(BackgroundTest, UndecodableFileKeepsThePreviousPicture) {
    SetSide(64);
    AddPicture("good.bmp", Gradient(64, 64));
    LoadBackground(world, "good.bmp");
    const std::vector<uint32_t> before = world.Bg.Words();
    const uint32_t fieldPixel = world.Field.At(3, 4);

    AddFile("broken.bmp");
    LoadBackground(world, "broken.bmp");

    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "bad bitmap header");
    EXPECT_EQ(world.Bg.Words(), before);
    EXPECT_EQ(world.Bg.At(3, 4), before[4 * 64 + 3]);  // the row table still works
    EXPECT_EQ(world.Field.At(3, 4), fieldPixel);
}

TEST_F(BackgroundTest, OversizedPictureIsRefused) {
    SetSide(32);
    // One pixel over the limit, and below it one exactly at the limit, which is accepted.
    AddPicture("wide.bmp", Picture(kMaxBackgroundSide + 1, 1));
    AddPicture("edge.bmp", Picture(kMaxBackgroundSide, 1, 0x00FF00));
    LoadBackground(world, "wide.bmp");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("16384"), std::string::npos);
    EXPECT_EQ(world.Bg.Width(), 512);  // the world's initial background

    LoadBackground(world, "edge.bmp");
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(world.Bg.Width(), kMaxBackgroundSide);
    // Each side is padded on its own: the width already exceeds the field, while the height grows
    // from 1 to 32.
    EXPECT_EQ(world.Bg.Height(), 32);
}

TEST_F(BackgroundTest, NoDecoderCountsAsUndecodable) {
    SetSide(32);
    world.Decoder = nullptr;
    AddFile("bg.bmp");
    // Larger than the field, so a picture that is still 40 wide was neither replaced nor cut.
    world.Bg = Gradient(40, 40);
    LoadBackground(world, "bg.bmp");
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(world.Bg.Width(), 40);
    EXPECT_EQ(world.Bg.At(39, 39), Gradient(40, 40).At(39, 39));
}

class MarksTest : public ::testing::Test {
  protected:
    World world;
    Creature c{};
    void SetUp() override {
        world.Params.Marks = true;
        world.Params.FieldMask = 127;
        // Larger than the 128 square, to show where fading and clearing stop. The four bytes
        // differ, so a change to the wrong one is seen.
        world.Bg.Reset(512, 512, 0xAB7F3C5A);
        c.CellX = 3;
        c.CellY = 9;
    }
};

// Red is 16 times the mark, held between 0 and 255: 15 gives 240, and 16 gives 256, cut to 255.
// Negative marks count as 0. Green and blue stay, and the top byte becomes 0.
TEST_F(MarksTest, MarkValueMapsToRed) {
    const std::pair<int, uint32_t> cases[] = {{0, 0},    {-5, 0},   {-128, 0},  {1, 16},
                                              {15, 240}, {16, 255}, {127, 255}, {8, 128}};
    for (const auto& [mark, red] : cases) {
        world.Bg.At(3, 9) = 0xAB7F3C5A;
        c.Effectors[22] = int8_t(mark);
        LayMark(world, c);
        EXPECT_EQ(world.Bg.At(3, 9), (red << 16) | 0x3C5Au) << mark;
    }
    EXPECT_EQ(world.Bg.At(9, 3), 0xAB7F3C5Au);  // row is CellY, column CellX
}

TEST_F(MarksTest, NothingIsLaidWithMarksOff) {
    world.Params.Marks = false;
    // Would give full red if it were laid, so an unchanged pixel shows that the switch was obeyed.
    c.Effectors[22] = 16;
    LayMark(world, c);
    EXPECT_EQ(world.Bg.At(3, 9), 0xAB7F3C5Au);
}

// Where red is above 0 it drops by one and the top byte is cleared with it. Column and row 127 are
// the last inside the square, 128 the first outside.
TEST_F(MarksTest, FadingLowersRedByOneInsideTheSquare) {
    world.Bg.At(0, 0) = 0xAB013C5A;
    world.Bg.At(127, 0) = 0xABFF3C5A;
    world.Bg.At(0, 127) = 0xAB003C5A;
    world.Bg.At(128, 0) = 0xAB013C5A;
    world.Bg.At(5, 128) = 0xAB013C5A;

    FadeMarks(world);

    EXPECT_EQ(world.Bg.At(0, 0), 0x00003C5Au);
    EXPECT_EQ(world.Bg.At(127, 0), 0x00FE3C5Au);
    EXPECT_EQ(world.Bg.At(0, 127), 0xAB003C5Au);  // red 0: not touched at all
    EXPECT_EQ(world.Bg.At(64, 64), 0x007E3C5Au);
    EXPECT_EQ(world.Bg.At(128, 0), 0xAB013C5Au);
    EXPECT_EQ(world.Bg.At(5, 128), 0xAB013C5Au);
}

// 0x64 is 100 and 0x5F is 95: one step for each call, with no speeding up at higher values.
TEST_F(MarksTest, HundredRedFadesToNinetyFiveInFiveCalls) {
    world.Bg.Fill(0x00640000);
    for (int i = 0; i < 5; ++i) FadeMarks(world);
    EXPECT_EQ(world.Bg.At(10, 10), 0x005F0000u);
}

// Red goes to 0 at once whatever its value, the top byte is cleared, and green and blue stay.
// (128, 127) and (127, 128) are one step outside on each axis.
TEST_F(MarksTest, ClearingErasesOnlyInsideTheSquare) {
    ClearMarks(world);
    EXPECT_EQ(world.Bg.At(0, 0), 0x00003C5Au);
    EXPECT_EQ(world.Bg.At(127, 127), 0x00003C5Au);
    EXPECT_EQ(world.Bg.At(128, 127), 0xAB7F3C5Au);
    EXPECT_EQ(world.Bg.At(127, 128), 0xAB7F3C5Au);
    EXPECT_EQ(world.Bg.At(511, 511), 0xAB7F3C5Au);
}

}  // namespace
}  // namespace ambrel
