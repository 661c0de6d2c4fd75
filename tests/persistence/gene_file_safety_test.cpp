// The gene file against hostile records, odd targets, limits and kills.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "core/SafeFile.h"
#include "persistence/GeneFile.h"
#include "persistence/GeneFolder.h"
#include "support/FileBytes.h"
#include "world/Store.h"

namespace ambrel {
namespace {

namespace fs = std::filesystem;

using testing::Temporaries;

constexpr uid_t kNobody = 65534;

void WriteRecord(const fs::path& path, const Creature& c) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(&c), sizeof c);
}

class GeneSafetyTest : public GeneFolderTest {
  protected:
    Creature& MakeBest(int32_t age, float fuel) {
        return AddBest(age, fuel, [](Creature& c) { c.Dna[3][4] = 42; });
    }
    std::vector<std::string>& Messages() { return front.Messages; }
};

// A record whose numbers are not finite would make the fitness threshold
// infinite (no save ever again) or poison the dump; it is refused whole.
TEST_F(GeneSafetyTest, RecordsWithNonFiniteNumbersAreRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        const char* what;
        float Creature::*field;
        float value;
        int32_t age;
    } cases[] = {
        {"Fuel", &Creature::Fuel, inf, 10},
        {"Fuel", &Creature::Fuel, -inf, 10},
        {"Fuel", &Creature::Fuel, nan, 10},
        {"X", &Creature::X, inf, 10},
        {"Y", &Creature::Y, nan, 10},
        {"Carnivory", &Creature::Carnivory, -inf, 10},
        {"fitness", &Creature::Fuel, 3e38f, 1000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.what << " " << k.value);
        Creature record{};
        record.Fuel = 1.0f;
        record.Age = k.age;
        record.*k.field = k.value;
        WriteRecord(GenePath(), record);
        world.BestFF = 5.0f;
        world.GenVersion = 3;
        const std::vector<char> before = Bytes(*world.DefaultGene);
        Messages().clear();

        EXPECT_FALSE(LoadGene(world, kGeneFileName, true));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(Messages()[0].find("Invalid gene file 'Ambrel2.dna'"), std::string::npos);
        EXPECT_NE(Messages()[0].find(k.what), std::string::npos) << Messages()[0];
        EXPECT_EQ(world.BestFF, 5.0f);
        EXPECT_EQ(world.GenVersion, 3);
        EXPECT_EQ(Bytes(*world.DefaultGene), before);
    }
}

// A best creature whose fuel overflowed is not saved over a loadable file.
TEST_F(GeneSafetyTest, SaveRefusesARecordNoLoadWouldAccept) {
    WriteRecord(GenePath(), Creature{});
    const std::vector<char> before = FileChars(GenePath());
    MakeBest(10, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(SaveGene(world));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Best gene not saved: Fuel is not a finite number"});
    EXPECT_EQ(FileChars(GenePath()), before);
    EXPECT_EQ(world.GenVersion, 0);
}

TEST_F(GeneSafetyTest, SaveKeepsTheModeOfTheFileItReplaces) {
    WriteRecord(GenePath(), Creature{});
    ASSERT_EQ(::chmod(GenePath().c_str(), 0640), 0);
    MakeBest(10, 20.0f);
    ASSERT_TRUE(SaveGene(world));
    struct stat info;
    ASSERT_EQ(::stat(GenePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FileChars(GenePath()).size(), kCreatureBytes);
}

// A link stays a link; the record lands in the file it points at, also when
// that file does not exist yet.
TEST_F(GeneSafetyTest, SaveWritesThroughASymbolicLink) {
    for (bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "existing target" : "dangling link");
        fs::create_directories(dir / "real");
        const fs::path target = dir / "real" / "kept.dna";
        fs::remove(target);
        fs::remove(GenePath());
        if (targetExists) WriteRecord(target, Creature{});
        fs::create_symlink("real/kept.dna", GenePath());
        const Creature& best = MakeBest(10, 20.0f);

        ASSERT_TRUE(SaveGene(world));
        EXPECT_TRUE(fs::is_symlink(GenePath()));
        Creature stored = best;
        stored.Next = kNoCreature;
        EXPECT_EQ(FileChars(target), Bytes(stored));
        EXPECT_TRUE(Temporaries(dir).empty());
        EXPECT_TRUE(Temporaries(dir / "real").empty());
    }
}

// Runs body in a child process with the rights of an ordinary user (when the
// tests run as root), so that file permissions apply.
template <typename Body>
void AsOrdinaryUser(Body body) {
    const auto run = [&] {
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) _exit(3);
        _exit(body() ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// A read-only file of another owner in a folder open to all: a plain write
// would be refused, so the save must not sneak past by renaming.
TEST_F(GeneSafetyTest, SaveOverAFileTheUserMayNotWriteIsAccessDenied) {
    WriteRecord(GenePath(), Creature{});
    ASSERT_EQ(::chmod(GenePath().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const std::vector<char> before = FileChars(GenePath());
    MakeBest(10, 20.0f);
    AsOrdinaryUser([&] {
        return !SaveGene(world) && front.Messages == std::vector<std::string>{"File access denied"};
    });
    EXPECT_EQ(FileChars(GenePath()), before);
    EXPECT_TRUE(Temporaries(dir).empty());
}

// Under `ulimit -f` the write fails with a message instead of the signal
// killing the process, and the old file stays whole.
TEST_F(GeneSafetyTest, FileSizeLimitIsDiskFullNotASignal) {
    WriteRecord(GenePath(), Creature{});
    const std::vector<char> before = FileChars(GenePath());
    MakeBest(10, 20.0f);
    const auto limitedSave = [&] {
        rlimit small{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
        const bool refused = !SaveGene(world);
        _exit(refused && front.Messages == std::vector<std::string>{"Disk full"} ? 0 : 1);
    };
    EXPECT_EXIT(limitedSave(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(FileChars(GenePath()), before);
    EXPECT_TRUE(Temporaries(dir).empty());
}

pid_t DeadProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) _exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// Saves killed at random moments leave the gene file old or new but whole,
// and start-up leaves no temporary behind. Temporaries of living processes
// (this one, another world saving) are not touched.
TEST_F(GeneSafetyTest, KilledSavesLeaveAWholeFileAndNoTemporaries) {
    MakeBest(10, 20.0f);
    ASSERT_TRUE(SaveGene(world));
    for (int kill = 0; kill < 40; ++kill) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0;; ++i) {
                world[world.Best].Age = i;
                SaveGene(world);
            }
        }
        ::usleep(useconds_t(200 + (kill * 397) % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    const std::string dead =
        std::string(kGeneFileName) + ".tmp-" + std::to_string(DeadProcess()) + "-7";
    const std::string mine =
        std::string(kGeneFileName) + ".tmp-" + std::to_string(::getpid()) + "-99";
    const std::string alive = std::string(kGeneFileName) + ".tmp-1-5";
    for (const std::string& name : {dead, mine, alive}) std::ofstream(dir / name) << "x";

    World restarted;
    RecordingFrontEnd restartedFront{restarted};
    restarted.WorkDir = dir.string();
    ASSERT_TRUE(LoadGene(restarted, kGeneFileName, true));
    EXPECT_TRUE(restartedFront.Messages.empty());
    EXPECT_EQ(FileChars(GenePath()).size(), kCreatureBytes);
    std::vector<std::string> left = Temporaries(dir);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{alive, mine};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// A FIFO or folder as the target is refused at once; nothing blocks.
TEST_F(GeneSafetyTest, NonRegularTargetsAreRefused) {
    ASSERT_EQ(::mkfifo(GenePath().c_str(), 0644), 0);
    MakeBest(10, 20.0f);
    EXPECT_FALSE(SaveGene(world));
    EXPECT_EQ(Messages(), std::vector<std::string>{"File access denied"});
    EXPECT_TRUE(Temporaries(dir).empty());
}

}  // namespace
}  // namespace ambrel

namespace ambrel {
namespace {

// A name near the longest a folder entry holds still saves (its temporary
// is cut short), and such a cut temporary of a dead process is found again.
TEST(SafeFileTest, LongNamesSaveAndTheirTemporariesAreSwept) {
    char pattern[] = "/tmp/ambrel-longname-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string name(250, 'n');
    ASSERT_EQ(WriteFileAtomically((dir / name).string(), "abc", 3), 0);
    EXPECT_EQ(FileChars(dir / name), (std::vector<char>{'a', 'b', 'c'}));

    const std::string suffix = ".tmp-" + std::to_string(DeadProcess()) + "-3";
    const std::string stale = name.substr(0, 255 - suffix.size()) + suffix;
    std::ofstream(dir / stale) << "x";
    RemoveStaleTemporaries((dir / name).string());
    EXPECT_TRUE(Temporaries(dir).empty());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ambrel
