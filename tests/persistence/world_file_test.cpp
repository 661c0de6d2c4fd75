#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "persistence/WorldFile.h"
#include "support/FileBytes.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

// A world that has lived long enough for deaths, reused records, marks and a
// graph; saved once as the reference. A save of an unchanged state writes the
// same bytes, so "nothing changed" is a second save equal to the first.
class WorldFileTest : public ControlFixture {
  protected:
    void SetUp() override {
        ControlFixture::SetUp();
        model->UserClick("bPresetDefault");
        model->UserSetText("eRedFuelLoss", "120,0");  // blues die young: records are reused
        model->UserSetText("eRedAdd", "0,2");
        model->UserSetText("eGreenAdd", "0");
        model->UserSetChecked("cbMarks", true);
        model->MouseDown(MouseButton::Left, 100, 100);
        model->MouseUp();
        RunFrames(60);
        ASSERT_FALSE(world.Pool.FreeList().empty())
            << world.Iteration << " " << world.LiveCount << " " << model->MessagesShown.size();
        path = folder.Path() + "/w.a2w";
        ASSERT_TRUE(model->SaveWorld(path, false));
        reference = ReadFile(path);
    }

    std::string SaveAgain() {
        const std::string again = folder.Path() + "/again.a2w";
        EXPECT_TRUE(model->SaveWorld(again, false));
        return ReadFile(again);
    }

    // Loading the bytes is refused with a message holding the text, and the
    // world and every control stay as they were.
    void ExpectRefused(const std::string& bytes, const std::string& text) {
        const std::string bad = folder.Path() + "/bad.a2w";
        WriteFile(bad, bytes);
        const size_t shown = model->MessagesShown.size();
        EXPECT_FALSE(model->LoadWorld(bad));
        ASSERT_EQ(model->MessagesShown.size(), shown + 1);
        EXPECT_NE(model->MessagesShown.back().find(text), std::string::npos)
            << model->MessagesShown.back();
        model->MessagesShown.pop_back();
        EXPECT_TRUE(SaveAgain() == reference) << "the refused load changed the world";
    }

    std::vector<WorldFileSectionInfo> Sections() {
        std::vector<WorldFileSectionInfo> sections;
        std::string error;
        EXPECT_TRUE(ListWorldFileSections(path, sections, headerBytes, error)) << error;
        return sections;
    }

    std::string path;
    std::string reference;
    uint64_t headerBytes = 0;
};

TEST_F(WorldFileTest, ALoadedWorldSavesAsTheSameBytes) {
    World other;
    other.WorkDir = folder.Path();
    other.Decoder = &decoder;
    ControlModel second(other);
    second.FormCreate();
    ASSERT_TRUE(second.LoadWorld(path));
    // Record indices and the order of their reuse come back as they were.
    EXPECT_EQ(other.Pool.FreeList(), world.Pool.FreeList());
    EXPECT_EQ(other.Pool.NextFresh(), world.Pool.NextFresh());
    EXPECT_EQ(other.GridData, world.GridData);
    const std::string resaved = folder.Path() + "/resaved.a2w";
    ASSERT_TRUE(second.SaveWorld(resaved, false));
    EXPECT_TRUE(ReadFile(resaved) == reference);
    EXPECT_EQ(second.Get("bStartStop").Text, kCaptionStart);
}

TEST_F(WorldFileTest, HoldsEverySectionOnce) {
    std::vector<std::string> tags;
    for (const auto& s : Sections()) tags.push_back(s.Tag);
    EXPECT_EQ(tags,
              (std::vector<std::string>{"WRLD", "POOL", "GRID", "PICT", "RECS", "CTRL", "END "}));
}

// Every section cut inside its header, inside its bytes and just before it;
// a byte flipped in its header and in its bytes.
TEST_F(WorldFileTest, RefusesEveryDamagedSection) {
    for (const WorldFileSectionInfo& s : Sections()) {
        SCOPED_TRACE(s.Tag);
        const uint64_t data = s.Offset + s.HeaderBytes;
        ExpectRefused(reference.substr(0, s.Offset), "is truncated");
        ExpectRefused(reference.substr(0, s.Offset + 5), "is truncated");
        if (s.StoredBytes > 1)
            ExpectRefused(reference.substr(0, data + s.StoredBytes / 2), "is truncated");
        for (uint64_t at : {s.Offset + 2, s.Offset + 12, data + s.StoredBytes / 2}) {
            if (at >= data + s.StoredBytes) continue;
            std::string flipped = reference;
            flipped[at] = char(flipped[at] ^ 0x10);
            ExpectRefused(flipped, "is damaged");
        }
    }
}

TEST_F(WorldFileTest, RefusesADamagedHeader) {
    Sections();
    ExpectRefused(reference.substr(0, 10), "is truncated");
    ExpectRefused(reference.substr(0, headerBytes - 1), "is truncated");
    std::string flipped = reference;
    flipped[14] = char(flipped[14] ^ 1);  // in the program's version
    ExpectRefused(flipped, "is damaged (its header)");
    ExpectRefused(reference + "x", "is damaged (bytes after its end)");
}

TEST_F(WorldFileTest, RefusesANewerFormatWhateverFollows) {
    Sections();
    std::string newer = reference;
    const uint32_t version = kWorldFormatVersion + 1;
    std::memcpy(newer.data() + 8, &version, 4);
    const uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(newer.data()), uInt(headerBytes - 4)));
    std::memcpy(newer.data() + headerBytes - 4, &crc, 4);
    ExpectRefused(newer, "was saved by a newer version of Ambrel2 (world file format 2");
    ExpectRefused(newer.substr(0, 12), "newer version");
}

TEST_F(WorldFileTest, RefusesFilesThatAreNoWorlds) {
    ExpectRefused("", "is not a world file");
    ExpectRefused(std::string(8560, '\0'), "is not a world file");  // a gene file's size
    ExpectRefused(ReadFile(std::string(AMBREL_SOURCE_DIR) + "/assets/bg.bmp"),
                  "is not a world file");
    const size_t shown = model->MessagesShown.size();
    EXPECT_FALSE(model->LoadWorld(folder.Path() + "/missing.a2w"));
    ASSERT_EQ(model->MessagesShown.size(), shown + 1);
    EXPECT_EQ(model->MessagesShown.back(), "File not found");
}

// A file size limit stands for a full disk, for every user.
TEST_F(WorldFileTest, AFailedSaveLeavesThePreviousFile) {
    ASSERT_GT(reference.size(), 4096u);
    model->UserClick("bReset");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = model->SaveWorld(path, false);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(model->MessagesShown.back(), "Disk full");
    EXPECT_TRUE(ReadFile(path) == reference);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        files += entry.path().filename().string().rfind("w.a2w", 0) == 0;
    EXPECT_EQ(files, 1) << "the temporary file is left behind";
}

// The window saves at the end of a frame of a run that goes on; the loaded
// world's next run continues it instead of starting from eRandomSeed.
TEST_F(WorldFileTest, ASaveBetweenFramesOfARunContinuesIt) {
    const std::string midRun = folder.Path() + "/mid.a2w";
    int frames = 0;
    model->FrameEndHook = [&] {
        if (++frames == 25)
            model->AtFrameEnd = [&] { EXPECT_TRUE(model->SaveWorld(midRun, true)); };
        if (frames == 50) model->UserClick("bStartStop");
    };
    model->UserClick("bStartStop");
    model->FrameEndHook = nullptr;
    const std::string whole = SaveAgain();

    World other;
    other.WorkDir = folder.Path();
    other.Decoder = &decoder;
    ControlModel second(other);
    second.FormCreate();
    ASSERT_TRUE(second.LoadWorld(midRun));
    EXPECT_TRUE(second.ContinueRun);
    frames = 0;
    second.FrameEndHook = [&] {
        if (++frames == 25) second.UserClick("bStartStop");
    };
    second.UserClick("bStartStop");
    EXPECT_FALSE(second.ContinueRun);
    const std::string continued = folder.Path() + "/continued.a2w";
    ASSERT_TRUE(second.SaveWorld(continued, false));
    EXPECT_TRUE(ReadFile(continued) == whole);
}

TEST_F(WorldFileTest, AResetEndsTheContinuation) {
    ASSERT_TRUE(model->SaveWorld(path, true));
    ASSERT_TRUE(model->LoadWorld(path));
    EXPECT_TRUE(model->ContinueRun);
    model->UserClick("bReset");
    EXPECT_FALSE(model->ContinueRun);
}

}  // namespace
}  // namespace ambrel::testing
