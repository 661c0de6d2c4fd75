// Loading the video library on demand: when it happens, and how a library that
// cannot be used is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "control/ControlFixture.h"
#include "support/FileBytes.h"
#include "video/VideoLoader.h"
#include "video/VideoReader.h"
#include "video/VideoWriter.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

// The kernel lists each mapped file of the process here, so a shared library appears once it has
// been loaded. An empty listing would make each "not mapped" check pass, so the program's own name
// must be found first. That ties this helper to a binary called video_loader_test.
bool Mapped(const std::string& name) {
    const std::string maps = ReadFile("/proc/self/maps");
    EXPECT_NE(maps.find("video_loader_test"), std::string::npos) << "no map of this process";
    return maps.find(name) != std::string::npos;
}

std::string Number(int n) {
    return std::to_string(n);
}

// Puts the fixed places back for the tests after this one.
struct VideoModuleOverride {
    // Must be a named local: an unnamed temporary would be destroyed at the end of its statement
    // and undo the override before any video is opened.
    explicit VideoModuleOverride(const std::string& file) { UseVideoModuleForTest(file); }
    ~VideoModuleOverride() { UseVideoModuleForTest(""); }
};

// First in this file, so that it also holds when the whole program runs at once.
TEST(VideoLoader, LoadsTheLibraryOnlyForTheFirstVideo) {
    // True only while nothing in this process has opened a video, since the library is not
    // expected to be unloaded again.
    ASSERT_FALSE(Mapped("libambrel2-video.so"));
    ASSERT_FALSE(Mapped("libavcodec"));
    // Asked before the next check of the mappings, so recognising a video name is also held to
    // load nothing.
    EXPECT_TRUE(IsVideoPath("a.webm"));
    std::string error;
    TempFolder folder;
    EXPECT_FALSE(VideoWriter::Open(folder.Path() + "/a.avi", 64, 64, {}, error));
    EXPECT_FALSE(Mapped("libambrel2-video.so")) << "refusing a name needs no codec";

    // The first accepted name brings in the library, and the codec library along with it.
    auto writer = VideoWriter::Open(folder.Path() + "/a.mp4", 64, 64, {}, error);
    ASSERT_TRUE(writer) << error;
    EXPECT_TRUE(Mapped("libambrel2-video.so"));
    EXPECT_TRUE(Mapped("libavcodec"));
    EXPECT_TRUE(writer->Add(Picture(64, 64)));
    EXPECT_TRUE(writer->Finish(error)) << error;
}

TEST(VideoLoader, LooksBesideTheProgramThenAtTheInstalledPlace) {
    const std::vector<std::string> places = VideoModuleCandidates();
    ASSERT_EQ(places.size(), 2u);
    // The link leads to the running binary, so the expected folder does not depend on the working
    // directory.
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(places[0], (folder / "libambrel2-video.so").string());
    const fs::path installed(places[1]);
    EXPECT_EQ(installed.filename(), "libambrel2-video.so");
    EXPECT_EQ(installed.parent_path().filename(), "ambrel2");
    // The path must already be in normal form: "/a/bin/../lib" would fail, because it normalises
    // to "/a/lib".
    EXPECT_EQ(installed, installed.lexically_normal());
    EXPECT_NE(places[1], places[0]);
}

struct Unusable {
    const char* Name;
    std::string File;
    bool Create;         // a file of text under that name
    std::string Reason;  // after the file's name
};

class VideoLoaderRefuses : public ::testing::TestWithParam<Unusable> {};

TEST_P(VideoLoaderRefuses, WithOneLineNamingTheFile) {
    const Unusable& c = GetParam();
    TempFolder folder;
    // Missing and NotALibrary share this path in the temporary folder and differ only in whether a
    // text file is put there.
    const std::string file = c.File.empty() ? folder.Path() + "/libambrel2-video.so" : c.File;
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // loader looks at it.
    if (c.Create) std::ofstream(file) << "not a library\n";
    VideoModuleOverride use(file);

    std::string error;
    const std::string video = folder.Path() + "/a.mp4";
    EXPECT_FALSE(VideoWriter::Open(video, 64, 64, {}, error));
    const std::string reason = "the video library could not be loaded (" + file + ": ";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("cannot write video '" + video + "': " + reason, 0), 0u) << error;
    EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    EXPECT_EQ(error.back(), ')');
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(video));

    VideoInfo info;
    error.clear();
    // The video does not exist either, yet the message has to blame the library: loading comes
    // before opening the file.
    EXPECT_FALSE(ReadVideo(
        video, info, [](int, const Picture&) { return true; }, error));
    EXPECT_EQ(error.rfind("cannot read video '" + video + "': " + reason, 0), 0u) << error;
}

// OtherBuild has a table of null functions, so its interface number must be refused before any of
// them is called. Its expected text stops before this program's own version, which is left open.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoLoaderRefuses,
    ::testing::Values(Unusable{"Missing", "", false, "cannot open shared object file"},
                      Unusable{"NotALibrary", "", true, "/libambrel2-video.so: "},
                      Unusable{"OtherBuild", AMBREL_FOREIGN_VIDEO_MODULE, false,
                               "it belongs to another build (interface " +
                                   Number(video_module::kInterface + 1) +
                                   " of version 0.0-other, this program needs interface " +
                                   Number(video_module::kInterface) + " of version "},
                      Unusable{"NoEntryPoint", AMBREL_NO_ENTRY_VIDEO_MODULE, false,
                               "it has no entry point ambrel2_video_module"},
                      Unusable{"ItsDependencyMissing", AMBREL_UNFOUND_DEPENDENCY_VIDEO_MODULE,
                               false,
                               "libunfound-video-dependency.so: cannot open shared object file"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(VideoLoader, AFailureIsNotKept) {
    TempFolder folder;
    std::string error;
    {
        // The override ends with this block, so the second Open looks in the fixed places within
        // the same process. A remembered failure would make it fail too.
        VideoModuleOverride use(folder.Path() + "/libambrel2-video.so");
        ASSERT_FALSE(VideoWriter::Open(folder.Path() + "/a.webm", 64, 64, {}, error));
    }
    auto writer = VideoWriter::Open(folder.Path() + "/a.webm", 64, 64, {}, error);
    ASSERT_TRUE(writer) << error;
    EXPECT_TRUE(writer->Finish(error)) << error;
}

}  // namespace
}  // namespace ambrel::testing
