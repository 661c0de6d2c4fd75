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
    pop.world.Set.Sigm = sigm;
    pop.world.Set.MemSteps = memSteps;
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

std::string EvalName(const char* kernel, int count, bool sigm, int memSteps) {
    return std::string("EvaluateBrain/") + kernel + "/n:" + std::to_string(count) +
           "/Sigm:" + (sigm ? "1" : "0") + "/MemSteps:" + std::to_string(memSteps);
}

std::string FloorName(int count) {
    return "MemoryFloor/n:" + std::to_string(count);
}

// Keeps each benchmark's time per iteration for the summary.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    // Colour only on a terminal: the summary line after the table must reach
    // other tools clean.
    RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    std::map<std::string, double> Nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Nanoseconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e9;
        ConsoleReporter::ReportRuns(runs);
    }

    double Get(const std::string& name) const {
        const auto it = Nanoseconds.find(name);
        return it == Nanoseconds.end() ? 0.0 : it->second;
    }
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
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterAll();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const char* fast = FastestKernel().Name;
    const double kernelLarge = reporter.Get(EvalName(fast, LargeCount(), false, 1));
    const double floorLarge = reporter.Get(FloorName(LargeCount()));
    const double kernelSmall = reporter.Get(EvalName(fast, SmallCount(), false, 1));
    const double plainSmall = reporter.Get(EvalName("plain", SmallCount(), false, 1));
    const double r1 = floorLarge > 0 ? kernelLarge / floorLarge : 0.0;
    const double r2 = kernelSmall > 0 ? plainSmall / kernelSmall : 0.0;
    std::fflush(stderr);
    std::printf("brain: floor-ratio-100k=%.2f plain-speedup-1k=%.2f\n", r1, r2);
    std::fflush(stdout);
    return 0;
}
