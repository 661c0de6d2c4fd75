// Bitmap decoding against damaged and foreign files, and the background's
// refusal of names that are not readable regular files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "environment/Background.h"
#include "environment/BmpBuilder.h"
#include "platform/QtImageIO.h"
#include "support/RecordingFrontEnd.h"

namespace ambrel {
namespace {

namespace fs = std::filesystem;
using testing::BmpSpec;
using testing::Bytes;
using testing::MakeBmp;

// Packs x * 4 into red, y * 4 into green and x + y into blue. In a 64 x 64 picture the largest
// values are 252 and 126, so no channel spills into the next: pixel (63, 63) is 0xFCFC7E. No two
// pixels are equal, which makes flipped rows or swapped channels show up.
uint32_t Gradient(int x, int y) {
    return uint32_t((x * 4) << 16 | (y * 4) << 8 | ((x + y) & 0xFF));
}

// A row takes 64 * 3 = 192 bytes, a multiple of four, so it has no padding. Refusals() relies on
// this when it cuts 64 * 64 * 3 / 2 bytes to drop exactly half of the pixels.
Bytes Valid64() {
    return MakeBmp(testing::Rgb24(64, 64, Gradient));
}

// Builds a 4 x 2 picture from raw RLE8 data. The bytes go in pairs: a count and a palette index,
// or a 0 followed by a code, where 0 ends the row, 1 ends the picture and 2 jumps by the two bytes
// after it. Index 1 is red and index 2 is green.
BmpSpec Rle8(Bytes data) {
    BmpSpec s;
    s.Width = 4;
    s.Height = 2;
    s.Bits = 8;
    s.Compression = 1;
    s.ColoursUsed = 3;
    s.Palette = {0x000000, 0xFF0000, 0x00FF00};
    s.Pixels = std::move(data);
    return s;
}

// The name becomes part of the test's name, so it must be unique and hold letters and digits only.
// The reason is just a fragment, looked for anywhere in the message.
struct Refusal {
    const char* name;
    Bytes file;
    const char* reason;
};

std::vector<Refusal> Refusals() {
    std::vector<Refusal> rows;
    const Bytes valid = Valid64();
    // Twelve bytes are fewer than the 14 of a BMP file header.
    rows.push_back({"Short", Bytes(valid.begin(), valid.begin() + 12), "too short"});
    rows.push_back({"PngRenamed",
                    {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D',
                     'R',  0,   0,   0,   1,    0,    0,    0,    1, 8, 2, 0,  0,   0},
                    "not a BMP file"});
    // One missing byte must be enough, since the decoder could otherwise fill in the last pixel by
    // itself.
    rows.push_back({"MissingLastByte", Bytes(valid.begin(), valid.end() - 1), "ends early"});
    rows.push_back({"HalfThePixelsMissing", Bytes(valid.begin(), valid.end() - 64 * 64 * 3 / 2),
                    "ends early"});
    // Byte 10 of the file header holds the position of the pixel data. Here it points 100 bytes
    // behind the last byte of an otherwise good file.
    Bytes offset = valid;
    testing::Put32(offset, 10, uint32_t(valid.size() + 100));
    rows.push_back({"OffsetPastTheEnd", offset, "beyond the end"});
    BmpSpec indexed;
    indexed.Bits = 8;
    indexed.ColoursUsed = 2;
    indexed.Palette = {0x000000, 0xFFFFFF};
    indexed.Pixels.assign(16, 1);
    // With two colours only the indices 0 and 1 exist, so a single pixel of 5 spoils the picture.
    indexed.Pixels[5] = 5;
    rows.push_back({"IndexBeyondThePalette", MakeBmp(indexed), "beyond the palette"});
    BmpSpec zeroMasks = testing::Rgb16(0xFFFF, {0, 0, 0});
    rows.push_back({"ZeroBitfieldMasks", MakeBmp(zeroMasks), "mask"});
    // 0xF800 and 0x0FE0 share the bit 0x0800, which would then count for both red and green.
    rows.push_back(
        {"OverlappingMasks", MakeBmp(testing::Rgb16(0xFFFF, {0xF800, 0x0FE0, 0x1F})), "overlap"});
    // A run of nine pixels in a row of four.
    rows.push_back({"RunPastTheRow", MakeBmp(Rle8({9, 1, 0, 1})), "outside the picture"});
    // Both rows are filled completely, yet the closing pair 0, 1 is absent, and that alone must
    // lead to a refusal.
    rows.push_back({"RunLengthWithoutEndMark", MakeBmp(Rle8({4, 1, 0, 0, 4, 2})), "end mark"});
    // Eight bits can tell 256 colours apart, so a header that claims 300 is wrong whatever the
    // pixels hold.
    BmpSpec palette = indexed;
    palette.ColoursUsed = 300;
    rows.push_back({"PaletteTooLarge", MakeBmp(palette), "palette of 300"});
    // Claims a gigabyte of pixels and holds none: refused before the decoder
    // (and its allocation limit) sees it.
    BmpSpec huge;
    huge.Width = 16000;
    huge.Height = 16000;
    // Four bytes stand in for 256 million pixels.
    huge.Pixels = {0, 0, 0, 0};
    rows.push_back({"HugeAndEmpty", MakeBmp(huge), "ends early"});
    return rows;
}

class RefusedBitmap : public ::testing::TestWithParam<Refusal> {};

// Every shape is refused with the decoder's reason, and nothing of Qt's own
// reporting reaches stderr.
TEST_P(RefusedBitmap, IsRefusedWithAReasonAndNothingOnStderr) {
    const Refusal& r = GetParam();
    // Text still in the buffer must go to the real stderr before the switch, or it would be
    // counted as the decoder's output.
    std::fflush(stderr);
    // The swap is made on descriptor 2 itself, so it catches everything the process writes there,
    // whether through C streams, C++ streams or a library. The duplicate is the way back.
    const int saved = ::dup(2);
    std::FILE* capture = std::tmpfile();
    ::dup2(::fileno(capture), 2);

    Picture out(3, 3, 0x123456);
    std::string error;
    const bool decoded =
        QtImageDecoder().DecodeBytes(r.file.data(), r.file.size(), "bad.bmp", out, error);

    // The flush has to come before the descriptor is restored. Otherwise buffered output would
    // land on the real stderr and the capture would look empty.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Descriptor 2 shared its file position with the capture, so after any output the position
    // stands at the end.
    std::rewind(capture);
    std::string printed;
    // The variable is an int because EOF must stay distinct from a byte of 0xFF.
    for (int c; (c = std::fgetc(capture)) != EOF;) printed += char(c);
    std::fclose(capture);

    EXPECT_FALSE(decoded);
    // A result of 0 from rfind with start 0 means that the message begins with this prefix,
    // including the name given to DecodeBytes.
    EXPECT_EQ(error.rfind("Cannot read picture 'bad.bmp': ", 0), 0u) << error;
    EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(Damaged, RefusedBitmap, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses EXPECT because ASSERT returns without a value, which a function with a result does not
// allow. After a failure the caller still gets a picture, so the tests that loop over pixels
// assert its size first.
Picture Decode(const Bytes& file) {
    Picture out;
    std::string error;
    EXPECT_TRUE(QtImageDecoder().DecodeBytes(file.data(), file.size(), "good.bmp", out, error))
        << error;
    return out;
}

TEST(BitmapDecoding, WellFormedFilesKeepEveryPixel) {
    const Picture p = Decode(Valid64());
    ASSERT_EQ(p.Width(), 64);
    ASSERT_EQ(p.Height(), 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(p.At(x, y), Gradient(x, y)) << x << "," << y;

    // A palette shorter than the depth allows, every index inside it.
    BmpSpec indexed;
    indexed.Width = 2;
    indexed.Height = 1;
    indexed.Bits = 8;
    indexed.ColoursUsed = 2;
    indexed.Palette = {0x0000FF, 0x00FF00};
    // Two indices and two bytes of padding, as rows are filled up to four bytes. Index 1 comes
    // first, so the left pixel takes the second colour.
    indexed.Pixels = {1, 0, 0, 0};
    const Picture q = Decode(MakeBmp(indexed));
    EXPECT_EQ(q.At(0, 0), 0x00FF00u);
    EXPECT_EQ(q.At(1, 0), 0x0000FFu);
}

// 5- and 6-bit channels span the whole range: white is white.
TEST(BitmapDecoding, SixteenBitChannelsReachFullRange) {
    // Scales by rounding to the nearest value: 16 of 31 gives 131.6 and so 132, and 31 gives 255.
    // A plain shift by three would give 128 and 248, and white would turn grey.
    auto widen = [](uint32_t v, int bits) {
        return uint32_t(std::lround(double(v) * 255.0 / double((1 << bits) - 1)));
    };
    struct {
        const char* name;
        uint16_t word;
        // An empty list means a file without masks, which is read as 5-5-5.
        std::vector<uint32_t> masks;
        uint32_t r, g, b;  // channel values as stored
        int rBits, gBits;
    } cases[] = {
        {"555 white", 0x7FFF, {}, 31, 31, 31, 5, 5},
        {"565 white", 0xFFFF, {0xF800, 0x07E0, 0x001F}, 31, 63, 31, 5, 6},
        {"555 low", uint16_t(1 << 10 | 2 << 5 | 3), {}, 1, 2, 3, 5, 5},
        {"565 mid", uint16_t(16 << 11 | 33 << 5 | 15), {0xF800, 0x07E0, 0x001F}, 16, 33, 15, 5, 6},
        {"black", 0x0000, {}, 0, 0, 0, 5, 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Picture p = Decode(MakeBmp(testing::Rgb16(k.word, k.masks)));
        // Blue has five bits in both layouts, hence no width for it in the table.
        const uint32_t want = widen(k.r, k.rBits) << 16 | widen(k.g, k.gBits) << 8 | widen(k.b, 5);
        EXPECT_EQ(p.At(0, 0), want) << std::hex << p.At(0, 0);
    }
}

// Run-length data may jump over pixels; those are black, the same every time.
TEST(BitmapDecoding, PixelsThatRunLengthDataSkipsAreBlack) {
    // Bottom row: two red, then a jump to the top row's third pixel, one green.
    const Bytes file = MakeBmp(Rle8({2, 1, 0, 2, 0, 1, 1, 2, 0, 1}));
    // After the two red pixels the position is column 2. The jump 0, 2, 0, 1 moves it no columns
    // and one row up, so the green pixel lands in column 2 of the top row.
    const Picture first = Decode(file);
    std::vector<Picture> noise;
    // Memory freed by these pictures may be handed out again for the second decode. Pixels left
    // unset would then show this colour instead of black.
    for (int i = 0; i < 8; ++i) noise.emplace_back(4, 2, 0xABCDEF);  // dirty the heap
    noise.clear();
    const Picture second = Decode(file);
    ASSERT_EQ(first.Width(), 4);
    ASSERT_EQ(first.Height(), 2);
    // Written with the top row first, as At counts, while the file stores the bottom row first.
    // Five of the eight pixels are skipped.
    const uint32_t want[2][4] = {{0, 0, 0x00FF00, 0}, {0xFF0000, 0xFF0000, 0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(first.At(x, y), want[y][x]) << x << "," << y;
            EXPECT_EQ(second.At(x, y), want[y][x]) << x << "," << y;
        }
}

// ---- The background's view of the file system ----

class BackgroundFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
        char pattern[] = "/tmp/ambrel-bgfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        world.WorkDir = dir.string();
        world.Decoder = &decoder;
        // The mask is the side length less one, matching the 32 x 32 pictures below.
        world.Params.FieldMask = 31;
        world.Field.Reset(32, 32, 0);
        world.Bg.Reset(32, 32, 0x00445566);  // the picture that must survive
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test loads it.
    void Write(const std::string& name, const Bytes& b) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    // Demands exactly one message since the list was last cleared, and a background that kept both
    // its size and its colour. The valid test picture is 64 wide.
    void ExpectRefused(const std::string& message) {
        EXPECT_EQ(front.Messages, std::vector<std::string>{message});
        EXPECT_EQ(world.Bg.Width(), 32);
        EXPECT_EQ(world.Bg.At(5, 5), 0x00445566u);
    }
    // Must be declared before the front end, which is constructed with a reference to it.
    World world;
    RecordingFrontEnd front{world};
    QtImageDecoder decoder;
    fs::path dir;
};

TEST_F(BackgroundFileTest, NamesThatAreNotRegularFilesAreRefusedBeforeOpening) {
    // A FIFO would block the open for ever; a folder is no missing file.
    ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0644), 0);
    fs::create_directory(dir / "folder.bmp");
    for (const char* name : {"fifo.bmp", "folder.bmp"}) {
        SCOPED_TRACE(name);
        // ExpectRefused compares the whole list, so the first name's message must not remain for
        // the second.
        front.Messages.clear();
        LoadBackground(world, name);
        ExpectRefused("File access denied");
    }
}

TEST_F(BackgroundFileTest, DamagedFileKeepsThePreviousPicture) {
    const Bytes valid = Valid64();
    Write("bad.bmp", Bytes(valid.begin(), valid.end() - 1));
    LoadBackground(world, "bad.bmp");
    ASSERT_EQ(front.Messages.size(), 1u);
    EXPECT_NE(front.Messages[0].find("ends early"), std::string::npos);
    // The message is compared with itself here; the call serves to check that the old picture is
    // still in place.
    ExpectRefused(front.Messages[0]);
}

TEST_F(BackgroundFileTest, UnreadableFileIsAccessDenied) {
    Write("locked.bmp", Valid64());
    ASSERT_EQ(::chmod((dir / "locked.bmp").c_str(), 0), 0);
    // mkdtemp creates the folder for its owner alone. Without this the child, once it has changed
    // its user, could not even reach the file, and the file's own permissions would go untested.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    // Runs in the child process of EXPECT_EXIT, so the test program keeps its own rights. The
    // result can come back only as an exit code: 0 for success, 1 for a wrong outcome, 3 if the
    // user could not be changed.
    const auto load = [&] {
        // Root may read a file whatever its mode, so the child gives up root first. The group goes
        // before the user, because after setuid the right to change the group is gone.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
        LoadBackground(world, "locked.bmp");
        _exit(front.Messages == std::vector<std::string>{"File access denied"} &&
                      world.Bg.At(5, 5) == 0x00445566u
                  ? 0
                  : 1);
    };
    EXPECT_EXIT(load(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ambrel
