// Frames per second of whole worlds run headless, each beside the frame's
// irreducible part measured in the same run: for the empty world the copy of
// the 512 x 512 background square, for populated worlds EvaluateBrain alone
// over the same blues plus 30 ns per green. Ends with the summary line that
// other tools read:
//   frames: empty512-fps=F default-ratio=R1 boot-ratio=R2 cap-ratio=R3
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchFolder.h"
#include "brain/Brain.h"
#include "control/ControlModel.h"
#include "frame/Frame.h"
#include "heredity/Creation.h"
#include "heredity/Encounters.h"
#include "platform/QtImageIO.h"
#include "world/Store.h"

namespace {

using namespace ambrel;

constexpr double kNsPerGreen = 30.0;
constexpr int kCapRecords = kLiveCap + 1;

bool SmokeRun() {
    const char* v = std::getenv("AMBREL_BENCH_SMOKE");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// The timer of the headless runner: 100 ms ticks of the monotonic clock,
// counted at the start of each frame.
class RealClock {
  public:
    explicit RealClock(ControlModel& model) : model_(model) {}
    void FrameStart() {
        const auto now = std::chrono::steady_clock::now();
        for (; next_ <= now; next_ += std::chrono::milliseconds(100)) model_.TimerTick();
    }

  private:
    ControlModel& model_;
    std::chrono::steady_clock::time_point next_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
};

// One world as the headless runner makes it: the window's creation steps,
// then the scenario's own set-up, in a private working folder holding the
// shipped pictures (the automatic gene saves go there too).
struct Scenario {
    BenchFolder Folder;
    std::string Name;
    World Engine;
    ControlModel Model{Engine};
    RealClock Clock{Model};
    QtImageDecoder Decoder;
    int Blues = 0;
    int Greens = 0;
    bool Failed = false;

    explicit Scenario(std::string name) : Folder("bench_frames_" + name), Name(std::move(name)) {
        Engine.WorkDir = Folder.Path.string();
        Engine.Decoder = &Decoder;
        Engine.Front = &Model;
        Model.FrameStartHook = [this] { Clock.FrameStart(); };
        Model.FormCreate();
    }
    void Run(int frames) {
        for (int i = 0; i < frames && !Failed; ++i) Failed = !RunFrame(Engine);
    }

    void CountKinds() {
        Blues = Greens = 0;
        ForEachCreature(Engine, kKindBlue, [&](CreatureId) { ++Blues; });
        ForEachCreature(Engine, kKindGreen, [&](CreatureId) { ++Greens; });
    }
};

std::unique_ptr<Scenario> EmptyWorld() {
    auto s = std::make_unique<Scenario>("empty512");
    s->Model.UserSetText("eGreenAdd", "0");
    s->Model.UserSetText("eRedAdd", "0");
    return s;
}

std::unique_ptr<Scenario> DefaultWorld() {
    auto s = std::make_unique<Scenario>("default");
    s->Run(SmokeRun() ? 20 : 2000);
    return s;
}

std::unique_ptr<Scenario> BootWorld() {
    auto s = std::make_unique<Scenario>("boot");
    if (!s->Model.UserClick("bPresetBoot")) s->Failed = true;
    s->Run(SmokeRun() ? 20 : 20000);
    return s;
}

// Blues with random brains (the empty default gene mutates every weight), at
// the mating threshold of RedFuelInit / 2: the measured frames then show the
// turns of a full world, not a storm of births (each costs about 12 000 draws
// of the generator), and none starves while it is measured.
std::unique_ptr<Scenario> CapWorld() {
    auto s = std::make_unique<Scenario>("cap");
    World& w = s->Engine;
    const int records = SmokeRun() ? 1000 : kCapRecords;
    const float fuel = w.Params.RedFuelInit / 2.0f;
    while (w.LiveCount < records) {
        const int x = w.Random(uint32_t(w.Params.FieldMask + 1));
        const int y = w.Random(uint32_t(w.Params.FieldMask + 1));
        w[CreateCreature(w, x, y, kKindBlue, false)].Fuel = fuel;
    }
    s->Run(1);
    return s;
}

void Frames(benchmark::State& state, Scenario* s) {
    for (auto _ : state) {
        if (!RunFrame(s->Engine)) {
            s->Failed = true;
            state.SkipWithError("the automatic gene save failed");
            break;
        }
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    s->CountKinds();
    state.counters["blues"] = s->Blues;
    state.counters["greens"] = s->Greens;
}

// What no frame of an empty world can avoid: copying the background square.
void CopyBackground(benchmark::State& state, Scenario* s) {
    World& w = s->Engine;
    const int side = w.Params.FieldMask + 1;
    Picture target(side, side, 0);
    for (auto _ : state) {
        for (int y = 0; y < side; ++y)
            std::memcpy(target.Row(y), w.Bg.Row(y), sizeof(uint32_t) * side);
        benchmark::DoNotOptimize(target.Row(0));
        benchmark::ClobberMemory();
    }
}

// One pass of the brains of every blue, as the blue pass would run them.
void BrainPass(benchmark::State& state, Scenario* s) {
    World& w = s->Engine;
    std::vector<Creature*> blues;
    ForEachCreature(w, kKindBlue, [&](CreatureId id) { blues.push_back(&w[id]); });
    for (auto _ : state) {
        for (Creature* c : blues) {
            w.BrainLoad = 0;
            EvaluateBrain(w, *c);
        }
        benchmark::DoNotOptimize(w.BrainLoad);
    }
    state.counters["blues"] = double(blues.size());
}

// The mutation values the cycle of a displayed frame walks through.
std::vector<float> CycleValues() {
    std::vector<float> values;
    for (float v = 0.002f; v <= 1.0f; v = float(double(v) * 1.5)) values.push_back(v);
    return values;
}

// The step of the mutation cycle at the i-th birth.
size_t Step(size_t i) {
    return i / 64;
}

// The draws between two states of the generator.
uint32_t DrawsBetween(Rng from, const Rng& to) {
    uint32_t n = 0;
    for (; from.Seed != to.Seed && n < 100000; ++n) from.Random(0);
    return n;
}

// Births in the default world: each iteration one birth on a fresh seed, a
// run of them at each value of the mutation cycle in turn, as the frames
// between two steps of the cycle make them. A blue mating is its creation's
// draws, the small draws of MeetBlues and the inheritance from two blues of
// the world.
struct Births {
    World& W;
    std::vector<float> Values = CycleValues();
    std::vector<CreatureId> Blues;
    std::unique_ptr<Creature> Child = std::make_unique<Creature>();
    std::vector<uint32_t> CreationDraws, MatingDraws;

    explicit Births(World& w) : W(w) {
        ForEachCreature(W, kKindBlue, [&](CreatureId id) { Blues.push_back(id); });
        for (float v : Values) {
            Rng rng{17};
            const Rng start = rng;
            MutateGeneFast(rng, v, *W.DefaultGene, *Child);
            CreationDraws.push_back(DrawsBetween(start, rng));
            const uint32_t small = 6;  // jitter x 2, carnivory, green, blue, unused
            const Rng before = rng;
            if (Blues.size() >= 2) InheritBlueWeightsFast(rng, v, W[Blues[0]], W[Blues[1]], *Child);
            MatingDraws.push_back(CreationDraws.back() + small + DrawsBetween(before, rng));
        }
    }
};

void BlueCreation(benchmark::State& state, Births* b) {
    size_t i = 0;
    for (auto _ : state) {
        Rng rng{uint32_t(i) * 2654435761u};
        MutateGeneFast(rng, b->Values[Step(i) % b->Values.size()], *b->W.DefaultGene, *b->Child);
        benchmark::DoNotOptimize(rng.Seed);
        ++i;
    }
}

// A mating's creation alone: its draws taken, no weight written.
void BlueCreationDraws(benchmark::State& state, Births* b) {
    size_t i = 0;
    for (auto _ : state) {
        Rng rng{uint32_t(i) * 2654435761u};
        SkipGeneDrawsFast(rng, b->Values[Step(i) % b->Values.size()], *b->W.DefaultGene);
        benchmark::DoNotOptimize(rng.Seed);
        ++i;
    }
}

void BlueMating(benchmark::State& state, Births* b) {
    if (b->Blues.size() < 2) {
        state.SkipWithError("fewer than two blues");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const float v = b->Values[Step(i) % b->Values.size()];
        Rng rng{uint32_t(i) * 2654435761u};
        SkipGeneDrawsFast(rng, v, *b->W.DefaultGene);  // the inheritance writes every weight
        for (uint32_t n : {101u, 101u, 200u, 150u, 21u, 100u}) rng.Random(n);
        const Creature& pa = b->W[b->Blues[(2 * i) % b->Blues.size()]];
        const Creature& pb = b->W[b->Blues[(2 * i + 1) % b->Blues.size()]];
        InheritBlueWeightsFast(rng, v, pa, pb, *b->Child);
        benchmark::DoNotOptimize(rng.Seed);
        ++i;
    }
}

void GreenCreation(benchmark::State& state, Births* b) {
    World& w = b->W;
    for (auto _ : state) {
        const CreatureId id = CreateCreature(w, 7, 9, kKindGreen, false);
        w[id].Dead = 1;
        RemoveCreature(w, id);
        benchmark::DoNotOptimize(w.Rand.Seed);
    }
}

// The same number of draws, one after the other, and nothing else.
void BareDraws(benchmark::State& state, const std::vector<uint32_t>* counts) {
    size_t i = 0;
    uint32_t sink = 0;
    for (auto _ : state) {
        Rng rng{uint32_t(i) * 2654435761u};
        const uint32_t n = (*counts)[Step(i) % counts->size()];
        for (uint32_t k = 0; k < n; ++k) sink += rng.Random(1000);
        benchmark::DoNotOptimize(sink);
        ++i;
    }
}

// Keeps each benchmark's time per iteration for the summary.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> Nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Nanoseconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e9;
        ConsoleReporter::ReportRuns(runs);
    }

    double Get(const std::string& name) const {
        const auto it = Nanoseconds.find(name);
        return it == Nanoseconds.end() ? 0.0 : it->second;
    }
};

std::string FramesName(const std::string& scenario) {
    return "Frames/" + scenario;
}
std::string BaseName(const std::string& scenario) {
    return (scenario == "empty512" ? "CopyBackground/" : "BrainPass/") + scenario;
}

// Each world is made, measured and released in turn, so that at most one of
// them (the full one takes close to a gigabyte) is held at a time.
// Returns the greens of the world as its brains were measured.
int Measure(RecordingReporter& reporter, const std::string& name,
            const std::function<std::unique_ptr<Scenario>()>& make) {
    std::unique_ptr<Scenario> s = make();
    benchmark::ClearRegisteredBenchmarks();
    const bool heavy = name == "cap" && !SmokeRun();
    auto* frames = benchmark::RegisterBenchmark(FramesName(name).c_str(), Frames, s.get());
    frames->Unit(benchmark::kMillisecond)->UseRealTime();
    auto* base = benchmark::RegisterBenchmark(
        BaseName(name).c_str(), name == "empty512" ? CopyBackground : BrainPass, s.get());
    base->Unit(benchmark::kMillisecond)->UseRealTime();
    std::unique_ptr<Births> births;
    static const std::vector<uint32_t> kGreenDraws(1, uint32_t(kDnaSize));
    if (name == "default") {
        births = std::make_unique<Births>(s->Engine);
        std::vector<benchmark::internal::Benchmark*> all = {
            benchmark::RegisterBenchmark("Births/blue-creation", BlueCreation, births.get()),
            benchmark::RegisterBenchmark("Births/blue-creation-draws", BareDraws,
                                         &births->CreationDraws),
            benchmark::RegisterBenchmark("Births/blue-creation-skip", BlueCreationDraws,
                                         births.get()),
            benchmark::RegisterBenchmark("Births/blue-mating", BlueMating, births.get()),
            benchmark::RegisterBenchmark("Births/blue-mating-draws", BareDraws,
                                         &births->MatingDraws),
            benchmark::RegisterBenchmark("Births/green-creation", GreenCreation, births.get()),
            benchmark::RegisterBenchmark("Births/green-creation-draws", BareDraws, &kGreenDraws)};
        for (auto* b : all) {
            b->Unit(benchmark::kMicrosecond)->UseRealTime();
            if (SmokeRun()) b->Iterations(20);
        }
    }
    if (SmokeRun()) {
        frames->Iterations(3);
        base->Iterations(3);
    } else if (heavy) {
        frames->Iterations(10);
        base->Iterations(5);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (s->Failed)
        std::fprintf(stderr, "%s: a frame ended early (gene save failed)\n", name.c_str());
    s->CountKinds();
    return s->Greens;
}

double Ratio(const RecordingReporter& r, const std::string& name, int greens) {
    const double frame = r.Get(FramesName(name));
    const double base = r.Get(BaseName(name)) + kNsPerGreen * greens;
    return base > 0.0 ? frame / base : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    std::map<std::string, int> greens;
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<Scenario>()>>> all = {
        {"empty512", EmptyWorld},
        {"default", DefaultWorld},
        {"boot", BootWorld},
        {"cap", CapWorld}};
    for (const auto& [name, make] : all) greens[name] = Measure(reporter, name, make);
    benchmark::Shutdown();

    const double emptyFrame = reporter.Get(FramesName("empty512"));
    const double emptyFps = emptyFrame > 0.0 ? 1e9 / emptyFrame : 0.0;
    std::fflush(stderr);
    for (const auto& [name, make] : all) {
        const double frame = reporter.Get(FramesName(name));
        const double greenPart = name == "empty512" ? 0.0 : kNsPerGreen * greens[name];
        std::printf("%-9s fps=%.1f frame=%.3f ms irreducible=%.3f ms\n", name.c_str(),
                    frame > 0.0 ? 1e9 / frame : 0.0, frame / 1e6,
                    (reporter.Get(BaseName(name)) + greenPart) / 1e6);
    }
    std::printf("frames: empty512-fps=%.0f default-ratio=%.2f boot-ratio=%.2f cap-ratio=%.2f\n",
                emptyFps, Ratio(reporter, "default", greens["default"]),
                Ratio(reporter, "boot", greens["boot"]), Ratio(reporter, "cap", greens["cap"]));
    const auto ns = [&](const char* name) { return reporter.Get(std::string("Births/") + name); };
    const double matingDraws = ns("blue-mating-draws");
    std::printf(
        "births: blue-creation-ns=%.0f blue-mating-ns=%.0f green-creation-ns=%.0f "
        "blue-creation-draws-ns=%.0f blue-mating-draws-ns=%.0f green-creation-draws-ns=%.0f "
        "mating-to-draws=%.2f\n",
        ns("blue-creation"), ns("blue-mating"), ns("green-creation"), ns("blue-creation-draws"),
        matingDraws, ns("green-creation-draws"),
        matingDraws > 0.0 ? ns("blue-mating") / matingDraws : 0.0);
    std::fflush(stdout);
    return 0;
}
