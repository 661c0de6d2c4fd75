// Saving and loading a full world (100 001 records) beside writing and
// reading its raw records to and from a file in the same run. Ends with the
// summary line that other tools read:
//   worlds: save-ratio=A load-ratio=B size-ratio=C
// A and B are the world file's times over the raw records' (written with
// fsync, as the world file is), C the world file's size over the records'.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/ControlModel.h"
#include "frame/Frame.h"
#include "heredity/Creation.h"
#include "world/Store.h"

namespace {

using namespace ambrel;
namespace fs = std::filesystem;

// Only the exact value "1" shortens the run; unset, empty or different text gives the full size.
// It sets both the record count and the iterations.
bool SmokeRun() {
    const char* v = std::getenv("AMBREL_BENCH_SMOKE");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// A full world as the frame benchmark makes it: blues with mutated brains,
// after one frame, so their memories and effectors hold what a run leaves.
struct FullWorld {
    // Each model is built on a reference to its world, so the world must be declared first.
    World Engine;
    ControlModel Model{Engine};
    // Loads go into this second world, so the records of Engine, which the raw writes and the
    // saves read, stay as they were built.
    World Other;
    ControlModel OtherModel{Other};
    fs::path Folder;
    size_t RecordBytes = 0;

    FullWorld() {
        // The clock count in the name keeps the folders of separate runs apart.
        Folder = fs::temp_directory_path() /
                 ("bench_worlds_" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(Folder);
        // Set before FormCreate, since start-up reads its files from this folder.
        Engine.WorkDir = Other.WorkDir = Folder.string();
        Model.FormCreate();
        OtherModel.FormCreate();
        const int records = SmokeRun() ? 2000 : kLiveCap + 1;
        const float fuel = Engine.Params.RedFuelInit / 2.0f;
        // The loop counts living creatures, not passes, so it ends only when the wanted number is
        // reached.
        while (Engine.LiveCount < records) {
            const int x = Engine.Random(uint32_t(Engine.Params.FieldMask + 1));
            const int y = Engine.Random(uint32_t(Engine.Params.FieldMask + 1));
            Engine[CreateCreature(Engine, x, y, kKindBlue, false)].Fuel = fuel;
        }
        RunFrame(Engine);
        // Taken after the frame, which may change how many slots are in use. Numbering starts at
        // 1, so a NextFresh() of 2001 means 2000 records. RawWrite covers the same range, and
        // RawRead relies on its file holding this many bytes.
        RecordBytes = size_t(Engine.Pool.NextFresh() - 1) * sizeof(Creature);
    }
    ~FullWorld() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(Folder, error);
    }
    std::string RawPath() const { return (Folder / "records.raw").string(); }
    std::string WorldPath() const { return (Folder / "full.a2w").string(); }
};

// A failure ends the process with status 1, so the summary line is not printed for a broken run.
void Check(bool ok, const char* what) {
    if (ok) return;
    std::perror(what);
    std::exit(1);
}

void WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    // A write may take fewer bytes than asked: if 60 of 100 are taken, the next call offers the
    // remaining 40.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        Check(n > 0, "write");
        bytes += n;
        size -= size_t(n);
    }
}

// The records chunk by chunk, as they lie in the pool, then fsync.
void RawWrite(benchmark::State& state, FullWorld* w, bool sync) {
    const CreaturePool& pool = w->Engine.Pool;
    for (auto _ : state) {
        const int fd = ::open(w->RawPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        Check(fd >= 0, "open");
        for (uint32_t first = 1; first < pool.NextFresh();) {
            // A write must stay within one chunk, and the last is cut at NextFresh(). Were kChunk
            // 1000, the ranges would be 1 to 999, then 1000 to 1999, and so on.
            const uint32_t end = std::min<uint32_t>(
                pool.NextFresh(), (first / CreaturePool::kChunk + 1) * CreaturePool::kChunk);
            WriteAll(fd, &pool[first], size_t(end - first) * sizeof(Creature));
            first = end;
        }
        // The sync is inside the timed loop, so its wait counts towards the iteration.
        if (sync) Check(::fsync(fd) == 0, "fsync");
        ::close(fd);
    }
}

// Into freshly allocated memory, as a loader would.
void RawRead(benchmark::State& state, FullWorld* w) {
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[w->RecordBytes]);
        const int fd = ::open(w->RawPath().c_str(), O_RDONLY | O_CLOEXEC);
        Check(fd >= 0, "open");
        // Short reads are continued from where they ended. A read of 0, the end of the file, fails
        // the check, so RawWrite must have run before.
        for (size_t at = 0; at < w->RecordBytes;) {
            const ssize_t n = ::read(fd, buffer.get() + at, w->RecordBytes - at);
            Check(n > 0, "read");
            at += size_t(n);
        }
        ::close(fd);
        // Keeps the compiler from treating the buffer as unused.
        benchmark::DoNotOptimize(buffer.get());
    }
}

// The file left by the last iteration is what WorldLoad reads and main measures.
void WorldSave(benchmark::State& state, FullWorld* w) {
    for (auto _ : state) Check(w->Model.SaveWorld(w->WorldPath(), false), "save");
}

void WorldLoad(benchmark::State& state, FullWorld* w) {
    for (auto _ : state) Check(w->OtherModel.LoadWorld(w->WorldPath()), "load");
}

// Prints to the console as usual and also keeps the times by benchmark name, for the ratios worked
// out after the run.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> Seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregates and failed runs are left out. The adjusted time is per iteration in the run's
        // unit, so dividing by the multiplier gives seconds: 250 ms / 1000 = 0.25. The function
        // name lacks the suffixes for iterations and real time, so Get can use the registered
        // name.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    double Get(const std::string& name) const {
        const auto it = Seconds.find(name);
        return it == Seconds.end() ? 0.0 : it->second;
    }
};

// A benchmark without a recorded time reads as 0, and a ratio over it prints as 0 instead of
// dividing by zero.
double Ratio(double a, double b) {
    return b > 0.0 ? a / b : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Built only after the arguments are accepted, as filling the world takes time. The registered
    // lambdas refer to w, so it must outlive the run.
    auto w = std::make_unique<FullWorld>();
    const int iterations = SmokeRun() ? 1 : 5;
    {
        auto add = [&](const char* name, auto f) {
            benchmark::RegisterBenchmark(name, f)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(iterations);
        };
        // The order matters: RawWrite leaves the file for RawRead, and WorldSave the one for
        // WorldLoad. Both raw writes produce the same content.
        add("RawWrite", [&](benchmark::State& s) { RawWrite(s, w.get(), true); });
        add("RawWriteNoSync", [&](benchmark::State& s) { RawWrite(s, w.get(), false); });
        add("WorldSave", [&](benchmark::State& s) { WorldSave(s, w.get()); });
        add("RawRead", [&](benchmark::State& s) { RawRead(s, w.get()); });
        add("WorldLoad", [&](benchmark::State& s) { WorldLoad(s, w.get()); });
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double rawSize = double(w->RecordBytes);
    // Read while w still exists, since its destructor removes the folder.
    const double fileSize = double(fs::file_size(w->WorldPath()));
    std::printf("records=%d raw=%.0f MB file=%.0f MB\n", w->Engine.LiveCount, rawSize / 1e6,
                fileSize / 1e6);
    std::printf("save-ratio without fsync of the raw records: %.2f\n",
                Ratio(reporter.Get("WorldSave"), reporter.Get("RawWriteNoSync")));
    std::printf("worlds: save-ratio=%.2f load-ratio=%.2f size-ratio=%.3f\n",
                Ratio(reporter.Get("WorldSave"), reporter.Get("RawWrite")),
                Ratio(reporter.Get("WorldLoad"), reporter.Get("RawRead")),
                Ratio(fileSize, rawSize));
    std::fflush(stdout);
    return 0;
}
