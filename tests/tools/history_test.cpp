// Histories recorded with the plain, unoptimised engine. Any change that
// alters a digest changes what a seed reproduces: an optimisation must leave
// every one of them as it is. Regenerate (only for an intended change of
// behaviour) with AMBREL_PRINT_DIGESTS=1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

uint64_t Fnv1a(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct History {
    const char* name;
    std::vector<std::string> args;
    uint64_t digest;
};

// Every preset, a few hundred frames from a fixed seed, with mouse placements
// and a mid-history setting change for good measure.
const std::vector<History> kHistories = {
    {"default", {"--preset", "default", "--seed", "7", "--run", "150"}, 0xfd516acebd24dd49ull},
    {"waves", {"--preset", "waves", "--seed", "-3", "--run", "150"}, 0x4589a0dcca245bbeull},
    {"feer", {"--preset", "feer", "--seed", "11", "--run", "200"}, 0x22203a9fb36e4912ull},
    {"bars", {"--preset", "bars", "--seed", "5", "--run", "150"}, 0x146f38cf71321959ull},
    {"boot", {"--preset", "boot", "--seed", "42", "--run", "1500"}, 0x3936e0840c8b2383ull},
    {"test",
     {"--preset", "test", "--place", "left", "300", "300", "--drag", "left", "10", "10", "20", "20",
      "30", "25", "--run", "100"},
     0x4548bc7863220c2eull},
    {"128",
     {"--preset", "128", "--seed", "9", "--run", "800", "--set", "cbSigm=on", "--set",
      "eStepPrice=1,5", "--run", "400"},
     0xca8e16e1c7a3276aull},
    {"32mark", {"--preset", "32mark", "--seed", "2", "--run", "1500"}, 0xd449b3588e63be78ull},
    {"start", {"--seed", "1", "--set", "cbMemSteps=4", "--run", "60"}, 0xe4995a5ec4c475e4ull},
    // A crowd of some 40 000 blues, enough for the work that the frames split
    // among threads.
    {"crowd",
     {"--set", "eRedAdd=3000,0", "--set", "eRedFuelLoss=0,0", "--set", "eGreenAdd=500,0", "--set",
      "eGreenFuelLoss=0,0", "--run", "12"},
     0xc3667c219986f4d0ull},
};

void PrintTo(const History& h, std::ostream* os) {
    *os << h.name;
}

// Every history at several thread counts: the workers must not change one
// byte of it, also with more threads than the machine has cores.
using Replay = std::tuple<History, int>;

class HistoryTest : public ::testing::TestWithParam<Replay> {};

TEST_P(HistoryTest, RepeatsTheRecordedHistory) {
    const auto& [h, threads] = GetParam();
    const fs::path folder =
        fs::temp_directory_path() / ("ambrel2-history-" + std::string(h.name) + "-" +
                                     std::to_string(threads) + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(fs::path(AMBREL_SOURCE_DIR) / "assets"))
        if (entry.path().extension() == ".bmp")
            fs::copy_file(entry.path(), folder / entry.path().filename());

    std::string command = "cd '" + folder.string() + "' && '" + AMBREL_SIM_PATH + "' --threads " +
                          std::to_string(threads) + " --clock-ms-per-frame 40";
    for (const std::string& a : h.args) command += " '" + a + "'";
    command +=
        " --records records.bin --field field.raw --graph graph.raw --brain brain.raw"
        " --dump dump.json >/dev/null 2>sim.err";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(folder / "sim.err");

    std::string all;
    for (const char* file : {"records.bin", "field.raw", "graph.raw", "brain.raw", "dump.json"})
        all += ReadFile(folder / file);
    const uint64_t digest = Fnv1a(all);
    if (std::getenv("AMBREL_PRINT_DIGESTS"))
        std::printf("DIGEST %s 0x%016llxull\n", h.name, static_cast<unsigned long long>(digest));
    else
        EXPECT_EQ(digest, h.digest)
            << "the history of '" << h.name << "' changed at " << threads << " threads";
    fs::remove_all(folder);
}

std::string ReplayName(const ::testing::TestParamInfo<Replay>& info) {
    return std::string("h_") + std::get<0>(info.param).name + "_t" +
           std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryPreset, HistoryTest,
                         ::testing::Combine(::testing::ValuesIn(kHistories),
                                            ::testing::Values(1, 2, 3, 8)),
                         ReplayName);

// Far more threads than cores: the workers wait their turn for a core.
INSTANTIATE_TEST_SUITE_P(Oversubscribed, HistoryTest,
                         ::testing::Combine(::testing::Values(kHistories[0], kHistories[9]),
                                            ::testing::Values(64)),
                         ReplayName);

}  // namespace
