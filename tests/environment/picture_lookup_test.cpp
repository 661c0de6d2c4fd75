/*
 * Checks how a bare picture name becomes a path. The first test covers the list of data folders,
 * worked out from the program's path and a list of XDG folders; the next two set such a list by
 * hand and check that the working folder is searched before it, in order. The last one drives the
 * control model with no picture to be found, and follows the report through its hook to the black
 * background.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "control/ControlFixture.h"
#include "control/DataFolders.h"
#include "environment/Background.h"
#include "environment/PictureLookup.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

// The content does not matter, because the tests that use this ask for a path and decode nothing.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Unset and empty lists both stand for /usr/local/share and /usr/share. For a program in /usr/bin
// the second is already the folder beside bin, so it is not repeated. In the row with
// "relative:/usr/share/::/z/" the relative and empty entries drop out, closing slashes are ignored
// and only /z is new.
TEST(DataFolders, BesideBinThenEachAbsoluteXdgFolderOnce) {
    const struct {
        const char* program;
        const char* xdg;
        std::vector<std::string> folders;
    } rows[] = {
        {"/opt/a2/bin/ambrel2-sim",
         "/x/share:/y",
         {"/opt/a2/share/ambrel2", "/x/share/ambrel2", "/y/ambrel2"}},
        // The build tree has no bin folder and is never searched.
        {"/src/build/ambrel2-sim", "/x", {"/x/ambrel2"}},
        {"/usr/bin/ambrel2", nullptr, {"/usr/share/ambrel2", "/usr/local/share/ambrel2"}},
        {"/usr/bin/ambrel2", "", {"/usr/share/ambrel2", "/usr/local/share/ambrel2"}},
        {"/usr/bin/ambrel2", "relative:/usr/share/::/z/", {"/usr/share/ambrel2", "/z/ambrel2"}},
        {"", "/x", {"/x/ambrel2"}},
    };
    for (const auto& row : rows) {
        // A std::string must not be built from a null pointer, so an unset list gets a text of its
        // own.
        SCOPED_TRACE(std::string(row.program) + " | " + (row.xdg ? row.xdg : "(unset)"));
        EXPECT_EQ(DataFoldersFor(row.program, row.xdg), row.folders);
    }
}

class PictureLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        world.WorkDir = work.Path();
        world.PictureFolders = {first.Path(), second.Path()};
    }
    TempFolder work, first, second;
    World world;
};

// The files appear from the lowest rank to the highest, so each step shows that the new one wins
// over those already there.
TEST_F(PictureLookup, WorkingFolderThenDataFoldersInOrder) {
    EXPECT_EQ(FindPicture(world, "a.bmp"), std::nullopt);
    Touch(fs::path(second.Path()) / "a.bmp");
    EXPECT_EQ(FindPicture(world, "a.bmp"), (fs::path(second.Path()) / "a.bmp").string());
    Touch(fs::path(first.Path()) / "a.bmp");
    EXPECT_EQ(FindPicture(world, "a.bmp"), (fs::path(first.Path()) / "a.bmp").string());
    Touch(fs::path(work.Path()) / "a.bmp");
    EXPECT_EQ(FindPicture(world, "a.bmp"), world.PathOf("a.bmp"));
}

TEST_F(PictureLookup, NamesWithAFolderAreNotLookedUpElsewhere) {
    // This file lies at exactly the relative path asked for below, and b.bmp would be found under
    // its bare name. It is the folder part of the name that rules them out.
    Touch(fs::path(first.Path()) / "sub" / "a.bmp");
    Touch(fs::path(first.Path()) / "b.bmp");
    EXPECT_EQ(FindPicture(world, "sub/a.bmp"), std::nullopt);
    EXPECT_EQ(FindPicture(world, (fs::path(work.Path()) / "b.bmp").string()), std::nullopt);
    EXPECT_EQ(FindPicture(world, "../b.bmp"), std::nullopt);
    EXPECT_EQ(FindPicture(world, ""), std::nullopt);
}

// The window and the runner hear of a picture found nowhere; the world goes on black.
TEST(PictureLookupInTheWindow, AMissingPictureIsReportedOnceAndIsBlack) {
    TempFolder work;
    World world;
    world.WorkDir = work.Path();
    TestDecoder decoder;
    world.Decoder = &decoder;
    ControlModel model(world);
    std::vector<std::string> missing;
    // Set before FormCreate, so that reports made while the form starts are caught too.
    model.PictureNotFoundHook = [&](const std::string& name) { missing.push_back(name); };
    model.FormCreate();
    model.UserClick("bPresetBars");
    EXPECT_EQ(missing, (std::vector<std::string>{"bg.bmp", "bars.bmp"}));
    // The hook is the only channel for this; no message may be shown as well.
    EXPECT_TRUE(model.MessagesShown.empty());
    EXPECT_EQ(world.Bg.At(100, 100), 0u);
}

}  // namespace
}  // namespace ambrel::testing
