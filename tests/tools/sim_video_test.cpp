// The runner's pictures over time: --video and --plot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "tools/SimRun.h"
#include "video/VideoReader.h"

#if AMBREL_WITH_QT
#include <QImage>
#endif

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

// Runs the runner with its stderr kept out of the working folder.
SimResult RunSimOutside(const std::string& folder, const std::vector<std::string>& args) {
    // The path is relative to `folder`, so a folder made by MakeWorld puts sim.err in the test's
    // root, one level up. Runs of one test therefore share that file.
    return RunSim(folder, args, "", "../sim.err");
}

// A working folder of its own holding the shipped pictures.
std::string MakeWorld(const TempFolder& root, const std::string& name) {
    const fs::path dir = fs::path(root.Path()) / name;
    fs::create_directories(dir);
    // fs::copy refuses to overwrite, so each call within one root needs a fresh `name`: a repeated
    // one would throw at the first picture.
    for (const auto& entry : fs::directory_iterator(AMBREL_SOURCE_DIR "/assets"))
        if (entry.path().extension() == ".bmp")
            fs::copy(entry.path(), dir / entry.path().filename());
    return dir.string();
}

// Iteration of each stats row, in order.
std::vector<int64_t> DisplayedIterations(const std::string& csv) {
    std::vector<int64_t> iterations;
    std::istringstream in(csv);
    std::string line;
    // The header row is dropped here. Of the rows after it only the text before the first comma is
    // read: "1234,5,6" gives 1234. A row that does not start with a number makes stoll throw.
    std::getline(in, line);
    while (std::getline(in, line)) iterations.push_back(std::stoll(line.substr(0, line.find(','))));
    return iterations;
}

// Packs a 4-byte pixel into 24 bits, its first byte lowest, and drops the fourth. With side 64,
// pixel (1, 2) starts at (2 * 64 + 1) * 4 = 516. The uint8_t casts matter where char is signed: a
// byte of 0xFF would otherwise widen to -1 and set the bits of the other channels too.
uint32_t RawPixel(const std::string& raw, int side, int x, int y) {
    const size_t at = (size_t(y) * side + x) * 4;
    return uint8_t(raw[at]) | uint8_t(raw[at + 1]) << 8 | uint8_t(raw[at + 2]) << 16;
}

// Takes the largest difference over the three low bytes, not their sum: 0x102030 against 0x102838
// gives 8. Bits 24 and up do not count, so an alpha byte in either value is harmless.
int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// The fixed seed and frame clock make runs repeatable. The comparisons between separate runs below
// rest on that.
const std::vector<std::string> kBoot = {
    "--clock-ms-per-frame", "20", "--preset", "boot", "--seed", "42"};

// `args` is taken by value, so kBoot and other lists passed in stay as they were. The added words
// come last, in their order.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Two runs get the same boot arguments and only the second films and plots, so a difference in
// their output files must come from the pictures. The video is then checked against fresh runs
// that stop at the filmed moments.
TEST(SimVideo, RecordsTheFieldViewWithoutChangingTheHistory) {
    AMBREL_NEEDS_QT();
    TempFolder root;
    const std::vector<std::string> outputs = {"--run",   "1500",      "--dump",    "dump.json",
                                              "--stats", "stats.csv", "--records", "records.bin",
                                              "--field", "field.raw"};
    const std::string plain = MakeWorld(root, "plain");
    const std::string filmed = MakeWorld(root, "filmed");
    ASSERT_EQ(RunSimOutside(plain, With(kBoot, outputs)).status, 0);
    const SimResult r = RunSimOutside(
        filmed,
        With(With(kBoot, {"--video", "run.mp4", "--video-every", "4", "--video-scale", "2"}),
             With(outputs, {"--plot", "run.png"})));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // the libraries keep quiet
    for (const char* file : {"dump.json", "stats.csv", "records.bin", "field.raw", "Ambrel2.dna"})
        EXPECT_EQ(ReadFile(fs::path(plain) / file), ReadFile(fs::path(filmed) / file)) << file;

    const std::vector<int64_t> displayed =
        DisplayedIterations(ReadFile(fs::path(plain) / "stats.csv"));
    // More than 20 rows give at least 21 / 4 = 5 video frames, enough for distinct first, middle
    // and last samples below.
    ASSERT_GT(displayed.size(), 20u);
    std::vector<Picture> frames;
    VideoInfo info;
    std::string error;
    ASSERT_TRUE(ReadVideo((fs::path(filmed) / "run.mp4").string(), info,
                          [&](int, const Picture& p) {
                              // The picture is copied because the checks need the frames after
                              // reading has ended.
                              frames.push_back(p);
                              return true;
                          },
                          error))
        << error;
    EXPECT_EQ(info.Codec, "h264");
    EXPECT_EQ(info.Width, 1024);
    EXPECT_EQ(info.Height, 1024);
    // Integer division: up to three displayed frames at the end get no video frame, so 23 rows
    // give 5.
    ASSERT_EQ(frames.size(), displayed.size() / 4);  // the 4th, 8th, ... displayed frame

    // The boot field is 64 cells shown 1:1 in the view's corner, the rest black.
    const int side = 64;
    for (size_t k : {size_t(0), frames.size() / 2, frames.size() - 1}) {
        // Video frame k shows the displayed frame at zero-based row 4k + 3: frame 0 is row 3,
        // frame 1 is row 7. This must follow the --video-every value above.
        const int64_t iteration = displayed[4 * k + 3];
        SCOPED_TRACE("video frame " + std::to_string(k) + ", Iteration " +
                     std::to_string(iteration));
        const std::string again = MakeWorld(root, "frame" + std::to_string(k));
        // Iterations count from 0, so reaching iteration 7 takes 8 of them, hence the + 1.
        ASSERT_EQ(RunSimOutside(again, With(kBoot, {"--run", std::to_string(iteration + 1),
                                                    "--field", "field.raw"}))
                      .status,
                  0);
        const std::string field = ReadFile(fs::path(again) / "field.raw");
        ASSERT_EQ(field.size(), size_t(side * side * 4));
        int close = 0, worst = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // At scale 2 a cell covers 2 by 2 video pixels: cell 5 spans columns 10 and 11,
                // and column 11 is the one read.
                const int d = ChannelDistance(RawPixel(field, side, x, y),
                                              frames[k].At(2 * x + 1, 2 * y + 1));
                close += d <= 40;
                worst = std::max(worst, d);
            }
        // H.264 as used here is not exact, so a cell may be off by 40 in a channel and some cells
        // by more. Of 4096 cells 3973 must be close, which leaves 123 for blurred edges.
        EXPECT_GE(close, side * side * 97 / 100) << "worst " << worst;
        // The field fills only 64 * 2 = 128 pixels each way, so these three points lie outside it.
        for (auto [x, y] : {std::pair{700, 300}, {200, 900}, {1000, 1000}})
            EXPECT_LE(ChannelDistance(frames[k].At(x, y), 0), 16);
    }
#if AMBREL_WITH_QT
    // An image that fails to load has size 0 by 0, so the size check also catches a missing or
    // broken chart.
    const QImage chart(QString::fromStdString((fs::path(filmed) / "run.png").string()));
    EXPECT_EQ(chart.size(), QSize(1200, 900));
#endif
}

TEST(SimVideo, PlotsAnSvgOfTheStatsRows) {
    AMBREL_NEEDS_QT();
    TempFolder root;
    const std::string dir = MakeWorld(root, "w");
    // The capital extension is deliberate: the format must be recognised whatever its case.
    ASSERT_EQ(RunSimOutside(dir, With(kBoot, {"--run", "300", "--plot", "chart.SVG"})).status, 0);
    const std::string svg = ReadFile(fs::path(dir) / "chart.SVG");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // The labels are searched as plain UTF-8, so the chart has to keep them as text and not turn
    // them into outlines.
    for (const char* name : {"масса зеленых", "масса синих", "число синих", "BestFF", "кадр"})
        EXPECT_NE(svg.find(name), std::string::npos) << name;
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. Message needs to match only a part of stderr.
struct Refusal {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    const char* Message;
};

class SimVideoRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(SimVideoRefuses, BeforeAnythingRuns) {
    const Refusal& c = GetParam();
    TempFolder root;
    const std::string dir = MakeWorld(root, "w");
    // The added --run and --stats would leave both files checked below if the runner got as far as
    // running.
    const SimResult r = RunSimOutside(dir, With(c.Args, {"--run", "50", "--stats", "stats.csv"}));
    EXPECT_EQ(r.status, c.Status);
    EXPECT_NE(r.err.find(c.Message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(fs::path(dir) / "stats.csv"));
    EXPECT_FALSE(fs::exists(fs::path(dir) / "Ambrel2.dna"));
}

// A runner copied away from its video library says so and stops like any
// video it cannot write.
TEST(SimVideo, WithoutItsVideoLibraryRefusesBeforeAnythingRuns) {
    TempFolder root;
    // Only the executable is copied. The expected message looks for the library beside it, in this
    // otherwise empty folder.
    const fs::path bin = fs::path(root.Path()) / "bin";
    fs::create_directories(bin);
    fs::copy_file(AMBREL_SIM_PATH, bin / "ambrel2-sim");
    const std::string dir = MakeWorld(root, "w");
    const std::string line = ProgramLine(dir, "", (bin / "ambrel2-sim").string(),
                                         {"--preset", "boot", "--run", "50", "--stats", "stats.csv",
                                          "--video", "a.mp4"}) +
                             " >/dev/null 2>../sim.err";
    const SimResult r = SimOutcome(std::system(line.c_str()), fs::path(root.Path()) / "sim.err");
    EXPECT_EQ(r.status, 1);
    // Its own line, after any warning about pictures.
    const std::string expected =
        "ambrel2-sim: cannot write video 'a.mp4': the video library "
        "could not be loaded (" +
        (bin / "libambrel2-video.so").string() + ": cannot open shared object file";
    const size_t at = r.err.find(expected);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_TRUE(at == 0 || r.err[at - 1] == '\n') << r.err;
    // The first line break after the message must be the last character of stderr: the loader's
    // reason may follow on the same line, but no further line.
    EXPECT_EQ(r.err.find('\n', at), r.err.size() - 1) << r.err;
    EXPECT_FALSE(fs::exists(fs::path(dir) / "stats.csv"));
    EXPECT_FALSE(fs::exists(fs::path(dir) / "a.mp4"));
    // Without a video the copy runs as before.
    const std::string plain =
        ProgramLine(dir, "", (bin / "ambrel2-sim").string(), {"--preset", "boot", "--run", "50"}) +
        " >/dev/null 2>&1";
    EXPECT_EQ(ExitStatus(std::system(plain.c_str())), 0);
}

// Status 2 marks a command line that is wrong in itself, status 1 a well-formed one whose video
// cannot be written.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimVideoRefuses,
    ::testing::Values(
        Refusal{"Extension", {"--video", "run.avi"}, 2, "must end in .mp4 or .webm"},
        Refusal{"Twice", {"--video", "a.mp4", "--video", "b.webm"}, 2, "--video given twice"},
        Refusal{"EveryZero", {"--video", "a.mp4", "--video-every", "0"}, 2, "not from 1"},
        Refusal{"ScaleNine", {"--video-scale", "9", "--video", "a.mp4"}, 2, "not from 1 to 8"},
        Refusal{"ScaleWithoutVideo", {"--video-scale", "2"}, 2, "needs --video FILE"},
        Refusal{"PlotExtension", {"--plot", "chart.jpg"}, 2, "must end in .png or .svg"},
        Refusal{"Unwritable",
                {"--video", "no/such/folder/a.webm"},
                1,
                "cannot write video 'no/such/folder/a.webm'"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ambrel::testing
