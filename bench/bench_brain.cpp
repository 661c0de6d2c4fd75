// Time per EvaluateBrain against two baselines measured in the same run: the
// plain neuron loops, and the memory floor (streaming the 4181 weight bytes of
// each record). Ends with the summary line that other tools read:
//   brain: floor-ratio-100k=R1 plain-speedup-1k=R2
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brain/Brain.h"
#include "world/Store.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

using namespace ambrel;

bool SmokeRun() {
    const char* v = std::getenv("AMBREL_BENCH_SMOKE");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// The two population sizes: cache-resident and memory-bound.
int SmallCount() {
    return SmokeRun() ? 100 : 1000;
}
int LargeCount() {
    return SmokeRun() ? 1000 : 100000;
}

uint64_t NextBits(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

// A world of `count` blue creatures with distinct random brains spread over a
// 512 field, on a random background, in the order the blue pass walks them.
struct Population {
    World world;
    std::vector<CreatureId> creatures;

    explicit Population(int count) {
        uint64_t bits = 0x9E3779B97F4A7C15ull ^ uint64_t(count);
        for (auto& p : world.Bg.Words()) p = uint32_t(NextBits(bits)) & 0xFFFFFF;
        for (int i = 0; i < count; ++i) {
            const CreatureId id = AllocateCreature(world);
            Creature& c = world[id];
            c.Kind = kKindBlue;
            c.CellX = int(NextBits(bits) & 511);
            c.CellY = int(NextBits(bits) & 511);
            c.X = float(c.CellX) + 0.5f;
            c.Y = float(c.CellY) + 0.5f;
            c.Fuel = 1000.0f;
            auto* dna = reinterpret_cast<uint8_t*>(c.Dna);
            for (int b = 0; b < kDnaSize; b += 8) {
                const uint64_t r = NextBits(bits);
                std::memcpy(dna + b, &r, std::min(8, kDnaSize - b));
            }
            InsertCreature(world, id);
        }
        ForEachCreature(world, kKindBlue, [&](CreatureId id) { creatures.push_back(id); });
    }
};

Population& PopulationOf(int count) {
    static std::map<int, std::unique_ptr<Population>> made;
    auto& p = made[count];
    if (!p) p = std::make_unique<Population>(count);
    return *p;
}

// One iteration is one creature's evaluation, in the order of the blue pass;
// the walk cycles through the population.
void EvaluateOne(benchmark::State& state, const NeuronKernel* kernel, int count, bool sigm,
                 int memSteps) {
    Population& pop = PopulationOf(count);
    pop.world.Params.Sigm = sigm;
    pop.world.Params.MemSteps = memSteps;
    size_t next = 0;
    for (auto _ : state) {
        Creature& c = pop.world[pop.creatures[next]];
        if (++next == pop.creatures.size()) next = 0;
        pop.world.BrainLoad = 0;
        EvaluateBrain(pop.world, c, *kernel);
        benchmark::DoNotOptimize(pop.world.BrainLoad);
    }
    benchmark::ClobberMemory();
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) uint64_t SumBytesAvx2(const uint8_t* p, int n) {
    __m256i acc = _mm256_setzero_si256();
    int i = 0;
    for (; i + 32 <= n; i += 32)
        acc = _mm256_add_epi64(
            acc, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)),
                                 _mm256_setzero_si256()));
    uint64_t s = uint64_t(_mm256_extract_epi64(acc, 0)) + uint64_t(_mm256_extract_epi64(acc, 1)) +
                 uint64_t(_mm256_extract_epi64(acc, 2)) + uint64_t(_mm256_extract_epi64(acc, 3));
    for (; i < n; ++i) s += p[i];
    return s;
}
#endif

uint64_t SumBytes(const uint8_t* p, int n) {
#if defined(__x86_64__) || defined(__i386__)
    if (Avx2Kernel()) return SumBytesAvx2(p, n);
#endif
    uint64_t s = 0;
    for (int i = 0; i < n; ++i) s += p[i];
    return s;
}

// The least any evaluation must do: bring each record's weights in.
void MemoryFloor(benchmark::State& state, int count) {
    Population& pop = PopulationOf(count);
    size_t next = 0;
    for (auto _ : state) {
        const Creature& c = pop.world[pop.creatures[next]];
        if (++next == pop.creatures.size()) next = 0;
        benchmark::DoNotOptimize(SumBytes(reinterpret_cast<const uint8_t*>(c.Dna), kDnaSize));
    }
}

// The stages of one evaluation, each alone on the same records and positions,
// to show where the time of the whole goes. They overlap inside EvaluateBrain,
// so their times do not add up exactly.
void RefreshStage(benchmark::State& state, int count) {
    Population& pop = PopulationOf(count);
    size_t next = 0;
    for (auto _ : state) {
        Creature& c = pop.world[pop.creatures[next]];
        if (++next == pop.creatures.size()) next = 0;
        PrefetchSurroundings(pop.world, c);
        RefreshReceptors(pop.world, c);
        benchmark::DoNotOptimize(c.Receptors);
    }
}

void SumsStage(benchmark::State& state, const NeuronKernel* kernel, int count) {
    Population& pop = PopulationOf(count);
    size_t next = 0;
    int32_t sums[kDnaRows];
    for (auto _ : state) {
        const Creature& c = pop.world[pop.creatures[next]];
        if (++next == pop.creatures.size()) next = 0;
        kernel->Linear(c.Receptors, c.Dna, kMemoryCount, sums);
        kernel->Linear(c.Receptors, c.Dna + kMemoryCount, kDnaRows - kMemoryCount,
                       sums + kMemoryCount);
        benchmark::DoNotOptimize(sums);
    }
}

// Both stages in one call, as a turn runs them.
void NeuronsStage(benchmark::State& state, const NeuronKernel* kernel, int count) {
    Population& pop = PopulationOf(count);
    size_t next = 0;
    int8_t out[kDnaRows];
    for (auto _ : state) {
        const Creature& c = pop.world[pop.creatures[next]];
        if (++next == pop.creatures.size()) next = 0;
        int64_t load = kernel->LinearNeurons(c.Receptors, c.Dna, kMemoryCount, out);
        load += kernel->LinearNeurons(c.Receptors, c.Dna + kMemoryCount, kDnaRows - kMemoryCount,
                                      out + kMemoryCount);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(load);
    }
}

void StepStage(benchmark::State& state, int count) {
    Population& pop = PopulationOf(count);
    size_t next = 0;
    for (auto _ : state) {
        Creature& c = pop.world[pop.creatures[next]];
        if (++next == pop.creatures.size()) next = 0;
        ChargeAndMove(pop.world, c, ComputeStep(pop.world, c));
        benchmark::DoNotOptimize(c.X);
    }
}

std::string EvalName(const char* kernel, int count, bool sigm, int memSteps) {
    return std::string("EvaluateBrain/") + kernel + "/n:" + std::to_string(count) +
           "/Sigm:" + (sigm ? "1" : "0") + "/MemSteps:" + std::to_string(memSteps);
}

std::string FloorName(int count) {
    return "MemoryFloor/n:" + std::to_string(count);
}

std::string StageName(const char* stage, int count) {
    return std::string("Stage/") + stage + "/n:" + std::to_string(count);
}

// Keeps every repetition's time per iteration of each benchmark for the
// summary, which takes their median.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    // Colour only on a terminal: the summary line after the table must reach
    // other tools clean.
    RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Nanoseconds[BaseName(run.benchmark_name())].push_back(
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e9);
        ConsoleReporter::ReportRuns(runs);
    }

    double Median(const std::string& name) const {
        const auto it = Nanoseconds.find(name);
        if (it == Nanoseconds.end() || it->second.empty()) return 0.0;
        std::vector<double> times = it->second;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
    }

  private:
    static std::string BaseName(const std::string& name) {
        return name.substr(0, name.find("/repeats:"));
    }
    std::map<std::string, std::vector<double>> Nanoseconds;
};

void RegisterAll() {
    const NeuronKernel* fast = &FastestKernel();
    const NeuronKernel* plain = &PlainKernel();
    for (const int count : {SmallCount(), LargeCount()}) {
        for (const bool sigm : {false, true})
            for (const int memSteps : {1, 4})
                for (const NeuronKernel* k : {fast, plain})
                    benchmark::RegisterBenchmark(EvalName(k->Name, count, sigm, memSteps).c_str(),
                                                 EvaluateOne, k, count, sigm, memSteps)
                        ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(FloorName(count).c_str(), MemoryFloor, count)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(StageName("Refresh", count).c_str(), RefreshStage, count)
            ->Unit(benchmark::kNanosecond);
        for (const NeuronKernel* k : {fast, plain})
            benchmark::RegisterBenchmark(
                StageName((std::string("Sums-") + k->Name).c_str(), count).c_str(), SumsStage, k,
                count)
                ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(StageName("Step", count).c_str(), StepStage, count)
            ->Unit(benchmark::kNanosecond);
    }
    // A small world's blues, whose records stay in the caches: the kernels'
    // own cost with nothing waiting on memory.
    constexpr int kCached = 32;
    for (const NeuronKernel* k : {fast, plain}) {
        benchmark::RegisterBenchmark(
            StageName((std::string("Sums-") + k->Name).c_str(), kCached).c_str(), SumsStage, k,
            kCached)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(
            StageName((std::string("Neurons-") + k->Name).c_str(), kCached).c_str(), NeuronsStage,
            k, kCached)
            ->Unit(benchmark::kNanosecond);
    }
}

// Unless told otherwise, every benchmark runs five times, the repetitions of
// all benchmarks shuffled together: a burst of load on the shared machine then
// spreads over all columns instead of landing in one of them.
std::vector<char*> WithDefaultRepetitions(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    const bool told = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::strncmp(a, "--benchmark_repetitions", 23) == 0 ||
               std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
    });
    if (!told && !SmokeRun()) {
        args.push_back(repetitions);
        args.push_back(interleave);
    }
    args.push_back(nullptr);
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = WithDefaultRepetitions(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RegisterAll();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const char* fast = FastestKernel().Name;
    const int small = SmallCount(), large = LargeCount();
    std::fflush(stderr);
    for (const int n : {small, large})
        std::printf(
            "brain-stages n:%d: evaluate=%.0f refresh=%.0f sums-%s=%.0f sums-plain=%.0f "
            "step=%.0f floor=%.0f ns\n",
            n, reporter.Median(EvalName(fast, n, false, 1)),
            reporter.Median(StageName("Refresh", n)), fast,
            reporter.Median(StageName((std::string("Sums-") + fast).c_str(), n)),
            reporter.Median(StageName("Sums-plain", n)), reporter.Median(StageName("Step", n)),
            reporter.Median(FloorName(n)));
    const double kernelLarge = reporter.Median(EvalName(fast, large, false, 1));
    const double floorLarge = reporter.Median(FloorName(large));
    const double kernelSmall = reporter.Median(EvalName(fast, small, false, 1));
    const double plainSmall = reporter.Median(EvalName("plain", small, false, 1));
    const double r1 = floorLarge > 0 ? kernelLarge / floorLarge : 0.0;
    const double r2 = kernelSmall > 0 ? plainSmall / kernelSmall : 0.0;
    std::printf("brain: floor-ratio-100k=%.2f plain-speedup-1k=%.2f\n", r1, r2);
    std::fflush(stdout);
    return 0;
}
