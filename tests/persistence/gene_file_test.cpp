/*
 * Checks saving the best creature as a gene file and loading it back, including saves and loads
 * that fail. A test places a creature with MakeBest or writes raw bytes with WriteFileBytes, calls
 * SaveGene or LoadGene, then compares the file, DefaultGene, BestFF, GenVersion and what the
 * recording front end received. A successful save also reloads what it wrote, so DefaultGene is
 * compared with Loaded(best) and not with the creature itself.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "persistence/GeneFile.h"
#include "persistence/GeneFolder.h"
#include "world/Store.h"

namespace ambrel {
namespace {

namespace fs = std::filesystem;

// The stream closes on return, so the bytes are in the file before the caller loads it.
void WriteFileBytes(const fs::path& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

class GeneFileTest : public GeneFolderTest {
  protected:
    // A living blue with recognisable genes, made Best.
    Creature& MakeBest(int32_t age, float fuel) {
        return AddBest(age, fuel, [](Creature& c) {
            c.Color = 0x00123456;
            c.Generation = 77;
            c.CellX = 5;
            c.CellY = 9;
            for (int r = 0; r < kDnaRows; ++r)
                for (int col = 0; col < kDnaCols; ++col) {
                    // The product leaves the int8_t range and wraps: row 36, column 0 gives 252,
                    // stored as -4. Negative genes are thus covered too.
                    c.Dna[r][col] = static_cast<int8_t>(r * 7 - col * 3);
                    // Tags stay within 0 to 100, so a load raises them to 110 at most, short of
                    // the cap.
                    c.DnaTag[r][col] = static_cast<uint8_t>((r + col) % 101);
                }
            c.Receptors[3] = -40;
            c.Effectors[30] = 90;
        });
    }

    // What a load makes of a saved record.
    static Creature Loaded(Creature c) {
        c.Next = kNoCreature;
        c.Age = 0;
        c.Fuel = 0.0f;
        for (auto& row : c.DnaTag)
            for (uint8_t& tag : row) tag = static_cast<uint8_t>(std::min(120, tag + 10));
        return c;
    }
};

TEST_F(GeneFileTest, SaveWritesTheRecordAndReadsItBack) {
    InsertCreature(world, AllocateCreature(world));  // gives Best a non-zero Next
    Creature& best = MakeBest(5000, 200.0f);
    ASSERT_NE(best.Next, kNoCreature);

    ASSERT_TRUE(SaveGene(world));

    const std::vector<char> file = FileChars(GenePath());
    ASSERT_EQ(file.size(), kCreatureBytes);
    Creature stored = best;
    // Next links creatures within one running world, so the file must hold kNoCreature even though
    // the living creature has a neighbour.
    stored.Next = kNoCreature;
    EXPECT_EQ(file, Bytes(stored));
    EXPECT_EQ(Bytes(*world.DefaultGene), Bytes(Loaded(best)));
    EXPECT_EQ(world.GenVersion, 1);
    EXPECT_EQ(front.Text(Readout::GeneVersion), "1");
    // Fitness is age times fuel: 5000 * 200 = 1 000 000.
    EXPECT_FLOAT_EQ(world.BestFF, 1000000.0f);
    EXPECT_EQ(front.Text(Readout::Fitness), "1 000 000");
    EXPECT_EQ(front.Text(Readout::BestAge), "5000");  // the view was refreshed
    EXPECT_TRUE(front.Messages.empty());
    // One entry, the gene file itself, shows that no temporary was left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(GeneFileTest, ExplicitLoadAfterSaveSetsVersionOne) {
    Creature& best = MakeBest(10, 3.0f);
    ASSERT_TRUE(SaveGene(world));
    ASSERT_TRUE(SaveGene(world));
    ASSERT_EQ(world.GenVersion, 2);
    // A blank gene replaces the one the saves left, so the match below can only come from the
    // load.
    world.DefaultGene = std::make_unique<Creature>();

    ASSERT_TRUE(LoadGene(world, kGeneFileName, true));

    EXPECT_EQ(Bytes(*world.DefaultGene), Bytes(Loaded(best)));
    EXPECT_EQ(world.GenVersion, 1);
    EXPECT_EQ(front.Text(Readout::GeneVersion), "1");
}

TEST_F(GeneFileTest, EachSaveRaisesVersionAndTagsFromTheNewRecord) {
    Creature& best = MakeBest(10, 3.0f);
    best.DnaTag[4][4] = 50;
    ASSERT_TRUE(SaveGene(world));
    EXPECT_EQ(world.GenVersion, 1);
    EXPECT_EQ(world.DefaultGene->DnaTag[4][4], 60);

    // Without this copy the second save would store 50 again and yield 60. With it the rise adds
    // up over generations: 50, 60, 70.
    best.DnaTag[4][4] = world.DefaultGene->DnaTag[4][4];  // as a new creature inherits it
    ASSERT_TRUE(SaveGene(world));
    EXPECT_EQ(world.GenVersion, 2);
    EXPECT_EQ(front.Text(Readout::GeneVersion), "2");
    EXPECT_EQ(world.DefaultGene->DnaTag[4][4], 70);
}

// Having no best creature counts as success, not as an error: the result is true, yet no file
// appears and the version stays 0.
TEST_F(GeneFileTest, WithoutBestSaveDoesNothing) {
    EXPECT_TRUE(SaveGene(world));
    EXPECT_FALSE(fs::exists(GenePath()));
    EXPECT_EQ(world.GenVersion, 0);
}

TEST_F(GeneFileTest, LoadRaisesThresholdOnlyWhenFitter) {
    MakeBest(5000, 200.0f);
    ASSERT_TRUE(SaveGene(world));
    world.Best = kNoCreature;

    // Just below the record's 1 000 000, so the load must raise it; the 2 000 000 further down is
    // above it and must stay.
    world.BestFF = 999999.0f;
    ASSERT_TRUE(LoadGene(world, kGeneFileName, true));
    EXPECT_FLOAT_EQ(world.BestFF, 1000000.0f);

    world.BestFF = 2000000.0f;
    ASSERT_TRUE(LoadGene(world, kGeneFileName, true));
    EXPECT_FLOAT_EQ(world.BestFF, 2000000.0f);
    EXPECT_EQ(front.Text(Readout::Fitness), "2 000 000");
}

TEST_F(GeneFileTest, LoadRaisesTagsAsSignedBytesUpTo120) {
    struct Case {
        uint8_t stored, loaded;
    };
    // The cap applies to the signed value: 115 + 10 stops at 120, but 128 is -128, becomes -118
    // and is stored as 138. Likewise 250 is -6 and ends as 4.
    const Case cases[] = {{0, 10},    {50, 60},   {110, 120}, {115, 120},
                          {120, 120}, {128, 138}, {200, 210}, {250, 4}};
    Creature record{};
    for (size_t i = 0; i < std::size(cases); ++i) record.DnaTag[0][i] = cases[i].stored;
    WriteFileBytes(GenePath(), reinterpret_cast<const char*>(&record), sizeof record);

    ASSERT_TRUE(LoadGene(world, kGeneFileName, true));

    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(world.DefaultGene->DnaTag[0][i], cases[i].loaded)
            << "stored " << +cases[i].stored;
    // A tag far from row 0, left at zero in the file, shows that the rise covers more than the
    // first row.
    EXPECT_EQ(world.DefaultGene->DnaTag[36][112], 10);
}

TEST_F(GeneFileTest, LongerFileLoadsItsFirstRecord) {
    Creature record{};
    record.Age = 3;
    record.Fuel = 4.0f;
    record.Color = 0x00ABCDEF;
    record.Dna[36][112] = -7;
    std::vector<char> data = Bytes(record);
    // The 0xFF tail would show up in DefaultGene if bytes past the first record were used.
    data.resize(9000, '\xFF');
    WriteFileBytes(GenePath(), data.data(), data.size());

    ASSERT_TRUE(LoadGene(world, kGeneFileName, true));

    EXPECT_EQ(Bytes(*world.DefaultGene), Bytes(Loaded(record)));
    // 3 * 4 = 12, taken from the record's age and fuel before the loaded gene has both set to
    // zero.
    EXPECT_FLOAT_EQ(world.BestFF, 12.0f);
}

TEST_F(GeneFileTest, ShortFileIsReportedAndChangesNothing) {
    world.DefaultGene->Color = 0x00010203;
    const std::vector<char> before = Bytes(*world.DefaultGene);
    world.BestFF = 5.0f;
    world.GenVersion = 4;
    // One byte short of a record. The 0x11 filling would be visible in DefaultGene if a partial
    // read were copied there.
    std::vector<char> data(kCreatureBytes - 1, '\x11');
    WriteFileBytes(GenePath(), data.data(), data.size());

    EXPECT_FALSE(LoadGene(world, kGeneFileName, true));

    EXPECT_EQ(front.Messages, std::vector<std::string>{"Read beyond end of file"});
    EXPECT_EQ(Bytes(*world.DefaultGene), before);
    EXPECT_EQ(world.BestFF, 5.0f);
    EXPECT_EQ(world.GenVersion, 4);
    EXPECT_TRUE(front.Shown.empty());
}

TEST_F(GeneFileTest, MissingFileIsNoError) {
    const std::vector<char> before = Bytes(*world.DefaultGene);

    EXPECT_TRUE(LoadGene(world, kGeneFileName, true));

    EXPECT_TRUE(front.Messages.empty());
    EXPECT_EQ(Bytes(*world.DefaultGene), before);
    // The same call sets the version to 1 when a file is loaded; here it must stay 0.
    EXPECT_EQ(world.GenVersion, 0);
    EXPECT_TRUE(front.Shown.empty());
}

// A failed save must leave the gene file, DefaultGene, BestFF and GenVersion
// as they were, and no temporary file behind.
class FailedSaveTest : public GeneFileTest {
  protected:
    void SetUp() override {
        GeneFileTest::SetUp();
        MakeBest(5000, 200.0f);
        // Far below the creature's fitness of 1 000 000, so a threshold raised before the save has
        // succeeded would be noticed.
        world.BestFF = 7.0f;
        world.GenVersion = 3;
        world.DefaultGene->Color = 0x00040506;
        geneBefore = Bytes(*world.DefaultGene);
    }

    void ExpectNothingChanged(const std::string& message) {
        EXPECT_EQ(front.Messages, std::vector<std::string>{message});
        EXPECT_EQ(Bytes(*world.DefaultGene), geneBefore);
        EXPECT_EQ(world.BestFF, 7.0f);
        EXPECT_EQ(world.GenVersion, 3);
        EXPECT_FALSE(front.WasShown(Readout::GeneVersion));
    }

    std::vector<char> geneBefore;
};

TEST_F(FailedSaveTest, TargetIsAFolder) {
    fs::create_directory(GenePath());

    EXPECT_FALSE(SaveGene(world));

    ExpectNothingChanged("File access denied");
    EXPECT_TRUE(fs::is_directory(GenePath()));
    // The one entry is the folder standing in the gene file's place.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FailedSaveTest, FolderIsNotAFolder) {
    WriteFileBytes(dir / "plain", "x", 1);
    // The working folder is now a regular file, so no path below it can exist; this gets a
    // different message from a target that is itself a folder.
    world.WorkDir = (dir / "plain").string();

    EXPECT_FALSE(SaveGene(world));

    ExpectNothingChanged("Invalid filename");
}

TEST_F(FailedSaveTest, WriteCutShortKeepsTheOldFile) {
    std::vector<char> old(kCreatureBytes, '\x5A');
    WriteFileBytes(GenePath(), old.data(), old.size());
    // A file size limit makes the write stop part way, as a full disk would.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that SaveGene can report.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Smaller than a record, so the write cannot finish. Only the soft limit drops; the hard limit
    // stays, which lets the process raise it again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const bool savedOk = SaveGene(world);

    // Limit and handler belong to the whole process, so they are restored before the checks and
    // later tests write anything.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(savedOk);
    ExpectNothingChanged("Disk full");
    EXPECT_EQ(FileChars(GenePath()), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace ambrel
