/*
 * Writes pictures with VideoWriter, reads the files back with ReadVideo and compares the frames
 * channel by channel. Moving bars go through both file types, plain and scaled, and then the field
 * view of a running world does the same. A writer is opened, given its frames and finished, and
 * the file is read only after Finish has succeeded. The last test covers names, sizes and frames
 * that the writer refuses.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "display/Views.h"
#include "video/VideoReader.h"
#include "video/VideoWriter.h"

namespace ambrel::testing {
namespace {

// Compares the three low bytes and ignores the top one. The result is the worst channel, not a
// sum: 0x00FF0000 against 0x00FA0002 differs by 5, 0 and 2, which gives 5.
int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// Frame n: a black field with coloured bars that move by one pixel per frame
// and a single bright pixel, so that both the order and the sharpness show.
void DrawFrame(Picture& p, int n) {
    p.Fill(0);
    const uint32_t colours[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00, 0x00FFFFFF};
    // Bars start 12 pixels apart and are 8 wide, so black shows between them. In frame 11 the last
    // one runs from 67 to 75, still inside a picture 80 wide; many more frames would push it out.
    for (int i = 0; i < 5; ++i) p.FillRect(8 + n + 12 * i, 10, 16 + n + 12 * i, 54, colours[i]);
    // Drawn after the bars because it meets the last one from frame 7 on: there it sits at (70,
    // 10), within the bar from 63 to 71, and would be painted over.
    p.At(70, 3 + n) = 0x00FF00FF;
}

// A failed read is recorded but does not stop the caller, which gets the frames decoded so far.
// Callers therefore assert the count before they index.
std::vector<Picture> Decode(const std::string& path, VideoInfo& info) {
    std::vector<Picture> frames;
    std::string error;
    EXPECT_TRUE(ReadVideo(
        path, info,
        [&](int, const Picture& p) {
            frames.push_back(p);
            return true;
        },
        error))
        << error;
    return frames;
}

// Largest channel difference over the source picture's pixels, each scaled up.
int WorstDistance(const Picture& source, const Picture& decoded, int scale) {
    int worst = 0;
    // Walks the decoded picture, which must be exactly scale times the source. At scale 3 the
    // decoded columns 0 to 2 all compare with source column 0.
    for (int y = 0; y < decoded.Height(); ++y)
        for (int x = 0; x < decoded.Width(); ++x)
            worst =
                std::max(worst, ChannelDistance(source.At(x / scale, y / scale), decoded.At(x, y)));
    return worst;
}

struct RoundTrip {
    const char* Name;
    const char* File;
    const char* Codec;
    int Scale;
    bool Lossless;
    // 255 is the largest possible difference, so it turns the check of the whole picture off.
    int Tolerance;  // per channel, over every pixel
};

class VideoRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(VideoRoundTrip, DecodesToTheFramesHandedIn) {
    const RoundTrip& c = GetParam();
    TempFolder folder;
    const std::string path = folder.Path() + "/" + c.File;
    VideoOptions options;
    options.Scale = c.Scale;
    options.Lossless = c.Lossless;
    options.QueueFrames = 2;  // the producer waits for the encoder
    std::string error;
    auto writer = VideoWriter::Open(path, 80, 64, options, error);
    ASSERT_TRUE(writer) << error;
    const int frames = 12;
    Picture picture(80, 64);
    std::vector<Picture> sources;
    for (int n = 0; n < frames; ++n) {
        DrawFrame(picture, n);  // redrawn right after each Add: the writer keeps a copy
        sources.push_back(picture);
        ASSERT_TRUE(writer->Add(picture));
    }
    ASSERT_TRUE(writer->Finish(error)) << error;
    EXPECT_EQ(writer->FramesAdded(), frames);

    VideoInfo info;
    const std::vector<Picture> decoded = Decode(path, info);
    EXPECT_EQ(info.Codec, c.Codec);
    EXPECT_EQ(info.Width, 80 * c.Scale);
    EXPECT_EQ(info.Height, 64 * c.Scale);
    // The options above set no rate, so this is the one the writer takes by itself.
    EXPECT_EQ(info.FramesPerSecond, 25);
    ASSERT_EQ(int(decoded.size()), frames);
    for (int n = 0; n < frames; ++n) {
        SCOPED_TRACE(n);
        if (c.Tolerance < 255) {
            EXPECT_LE(WorstDistance(sources[n], decoded[n], c.Scale), c.Tolerance);
        }
        // Inside a bar, away from its edges, every codec keeps the colour.
        const int s = c.Scale;
        // Row 30 crosses the bars, which span rows 10 to 54. In frame 0 the probes are x = 36, in
        // the blue bar from 32 to 40, and x = 60, in the white bar from 56 to 64. The third probe,
        // at row 60, lies below them on black.
        EXPECT_LE(ChannelDistance(decoded[n].At((12 + n + 12 * 2) * s, 30 * s), 0x000000FF), 24);
        EXPECT_LE(ChannelDistance(decoded[n].At((12 + n + 12 * 4) * s, 30 * s), 0x00FFFFFF), 24);
        EXPECT_LE(ChannelDistance(decoded[n].At(40 * s, 60 * s), 0), 24);
    }
}

// The scaled cases are lossy and are judged by the three probes alone. The upper-case extension
// must be accepted like the lower-case one.
INSTANTIATE_TEST_SUITE_P(
    Codecs, VideoRoundTrip,
    ::testing::Values(RoundTrip{"Mp4Lossless", "a.mp4", "h264", 1, true, 3},
                      RoundTrip{"WebmLossless", "a.webm", "vp9", 1, true, 3},
                      RoundTrip{"Mp4ScaledThree", "b.MP4", "h264", 3, false, 255},
                      RoundTrip{"WebmScaledTwo", "b.webm", "vp9", 2, false, 255}),
    [](const auto& info) { return std::string(info.param.Name); });

// The field view of a running world, frame by frame, as the window shows it.
using VideoOfWorld = ControlFixture;

TEST_F(VideoOfWorld, EveryFrameIsTheFieldViewOfItsFrame) {
    ASSERT_TRUE(model->UserClick("bPresetDefault"));
    VideoOptions options;
    options.Lossless = true;
    std::string error;
    const std::string path = folder.Path() + "/world.mp4";
    auto writer = VideoWriter::Open(path, kViewSide, kViewSide, options, error);
    ASSERT_TRUE(writer) << error;
    std::vector<Picture> shown;
    int done = 0;
    model->FrameEndHook = [&] {
        // A frame that is not displayed goes into neither list, so index n means the same picture
        // in both. The stop below counts all frames, so fewer than six pictures may be shown.
        if (world.DisplayedFrame) {
            shown.push_back(ViewsOf(world).FieldView);
            writer->Add(ViewsOf(world).FieldView);
        }
        if (++done == 6) model->UserClick("bStartStop");
    };
    model->UserClick("bStartStop");
    // The hook refers to locals of this test, so it is taken off as soon as the click has returned
    // from the run.
    model->FrameEndHook = nullptr;
    ASSERT_TRUE(writer->Finish(error)) << error;
    ASSERT_GE(shown.size(), 2u);

    VideoInfo info;
    const std::vector<Picture> decoded = Decode(path, info);
    ASSERT_EQ(decoded.size(), shown.size());
    for (size_t n = 0; n < shown.size(); ++n) {
        SCOPED_TRACE(n);
        // Asserted first, because WorstDistance uses the decoded size to index the shown picture.
        ASSERT_EQ(decoded[n].Width(), kViewSide);
        EXPECT_LE(WorstDistance(shown[n], decoded[n], 1), 3);
    }
}

TEST(VideoWriterErrors, RefusesWhatItCannotWrite) {
    TempFolder folder;
    std::string error;
    VideoOptions options;
    EXPECT_FALSE(
        VideoWriter::Open(folder.Path() + "/no/such/folder/a.mp4", 64, 64, options, error));
    EXPECT_NE(error.find("no/such/folder/a.mp4"), std::string::npos) << error;
    EXPECT_FALSE(VideoWriter::Open(folder.Path() + "/a.avi", 64, 64, options, error));
    EXPECT_NE(error.find(".mp4 or .webm"), std::string::npos) << error;
    EXPECT_FALSE(VideoWriter::Open(folder.Path() + "/a.mp4", 63, 64, options, error));
    EXPECT_NE(error.find("even"), std::string::npos) << error;

    auto writer = VideoWriter::Open(folder.Path() + "/a.webm", 64, 64, options, error);
    ASSERT_TRUE(writer) << error;
    EXPECT_TRUE(writer->Add(Picture(64, 64)));
    EXPECT_FALSE(writer->Add(Picture(32, 32)));
    EXPECT_FALSE(writer->Add(Picture(64, 64)));  // nothing more after a failure
    // Add returns only true or false, so the reason comes out here. It must be the wrong size that
    // broke the writer, not the Add refused after it.
    EXPECT_FALSE(writer->Finish(error));
    EXPECT_NE(error.find("32 x 32"), std::string::npos) << error;
}

}  // namespace
}  // namespace ambrel::testing
