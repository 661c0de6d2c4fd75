// Frames with worker threads against the same frames on one thread, in one
// run: two worlds made the same way, one at 1 thread and one at T, run frame
// by frame in alternation, so both see the same machine. Their states are
// compared at the end: the threads must not change a history. Ends with the
// summary line that other tools read (T = min(8, cores)):
//   threads: cap-speedup-T=S1 default-speedup-T=S2 boot-speedup-T=S3
// AMBREL_THREADS_CURVE=1 also measures 2 and 4 threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "control/ControlModel.h"
#include "core/Workers.h"
#include "frame/Frame.h"
#include "heredity/Creation.h"
#include "platform/QtImageIO.h"
#include "world/Store.h"

namespace {

using namespace ambrel;
using Clock = std::chrono::steady_clock;

bool SmokeRun() {
    const char* v = std::getenv("AMBREL_BENCH_SMOKE");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// A virtual timer, as the runner's --clock-ms-per-frame: the same ticks in
// both worlds of a pair.
class VirtualClock {
  public:
    VirtualClock(ControlModel& model, int msPerFrame) : model_(model), step_(msPerFrame) {}
    void FrameStart() {
        for (since_ += step_; since_ >= 100; since_ -= 100) model_.TimerTick();
    }

  private:
    ControlModel& model_;
    int step_;
    int since_ = 0;
};

// One world as the runner makes it, in a private folder with the shipped
// pictures (the automatic gene saves go there too).
struct Scenario {
    BenchFolder Folder;
    World Engine;
    ControlModel Model{Engine};
    QtImageDecoder Decoder;
    std::unique_ptr<VirtualClock> Timer;
    bool Failed = false;

    Scenario(const std::string& name, int msPerFrame) : Folder("bench_threads_" + name) {
        Engine.WorkDir = Folder.Path.string();
        Engine.Decoder = &Decoder;
        Engine.Front = &Model;
        Timer = std::make_unique<VirtualClock>(Model, msPerFrame);
        Model.FrameStartHook = [this] { Timer->FrameStart(); };
        Model.FormCreate();
    }
    void Run(int frames) {
        for (int i = 0; i < frames && !Failed; ++i) Failed = !RunFrame(Engine);
    }

    // Every record of both lists in order, the generator and the field.
    uint64_t Digest() {
        uint64_t h = 1469598103934665603ull;
        auto add = [&h](const void* p, size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        };
        for (int kind : {kKindGreen, kKindBlue})
            ForEachCreature(Engine, kind, [&](CreatureId id) {
                Creature c = Engine[id];
                c.Next = 0;
                add(&c, sizeof c);
            });
        add(&Engine.Rand.Seed, sizeof Engine.Rand.Seed);
        for (uint32_t p : Engine.Field.Words()) add(&p, sizeof p);
        return h;
    }
};

using Maker = std::function<std::unique_ptr<Scenario>()>;

std::unique_ptr<Scenario> DefaultWorld() {
    auto s = std::make_unique<Scenario>("default", 20);
    s->Model.UserSetText("eRandomSeed", "17");
    s->Model.UserClick("bPresetDefault");
    s->Run(SmokeRun() ? 10 : 600);
    return s;
}

std::unique_ptr<Scenario> BootWorld() {
    auto s = std::make_unique<Scenario>("boot", 20);
    s->Model.UserClick("bPresetBoot");
    s->Run(SmokeRun() ? 10 : 3000);
    return s;
}

// The full store: blues with random brains at the mating threshold, as in
// bench_frames, so the frames show the turns of a full world.
std::unique_ptr<Scenario> CapWorld() {
    auto s = std::make_unique<Scenario>("cap", 150);
    World& w = s->Engine;
    const int records = SmokeRun() ? 1000 : kLiveCap + 1;
    const float fuel = w.Params.RedFuelInit / 2.0f;
    while (w.LiveCount < records) {
        const int x = w.Random(uint32_t(w.Params.FieldMask + 1));
        const int y = w.Random(uint32_t(w.Params.FieldMask + 1));
        w[CreateCreature(w, x, y, kKindBlue, false)].Fuel = fuel;
    }
    s->Run(1);
    return s;
}

struct Pair {
    double Single = 0.0;  // seconds
    double Threaded = 0.0;
    bool Same = false;
};

// Two worlds made alike, one at 1 thread and one at `threads`, through the
// same frames in alternation.
Pair Measure(const Maker& make, int threads, int frames) {
    std::unique_ptr<Scenario> single = make();
    std::unique_ptr<Scenario> threaded = make();
    SetFrameThreads(single->Engine, 1);
    SetFrameThreads(threaded->Engine, threads);
    Pair p;
    for (int i = 0; i < frames; ++i) {
        for (Scenario* s : {single.get(), threaded.get()}) {
            const auto start = Clock::now();
            s->Run(1);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            (s == single.get() ? p.Single : p.Threaded) += seconds;
        }
    }
    p.Same = !single->Failed && !threaded->Failed && single->Digest() == threaded->Digest();
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);  // accepts the smoke run's flags
    const int top = DefaultThreadCount();
    std::vector<int> counts{top};
    const char* curve = std::getenv("AMBREL_THREADS_CURVE");
    if (curve != nullptr && std::strcmp(curve, "1") == 0) counts = {2, 4, top};
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    const bool smoke = SmokeRun();
    struct Case {
        const char* Name;
        Maker Make;
        int Frames;
    };
    const std::vector<Case> cases = {{"cap", CapWorld, smoke ? 2 : 12},
                                     {"default", DefaultWorld, smoke ? 3 : 200},
                                     {"boot", BootWorld, smoke ? 3 : 500}};
    std::vector<double> speedups;
    bool allSame = true;
    for (const Case& c : cases)
        for (int threads : counts) {
            const Pair p = Measure(c.Make, threads, c.Frames);
            allSame = allSame && p.Same;
            const double speedup = p.Threaded > 0.0 ? p.Single / p.Threaded : 0.0;
            std::printf("%-8s threads=%d frames=%d one=%.3f s threaded=%.3f s speedup=%.2f %s\n",
                        c.Name, threads, c.Frames, p.Single, p.Threaded, speedup,
                        p.Same ? "same" : "DIFFERENT");
            std::fflush(stdout);
            if (threads == top) speedups.push_back(speedup);
        }
    if (!allSame) std::fprintf(stderr, "bench_threads: a threaded world left the history\n");
    std::printf("threads: cap-speedup-%d=%.2f default-speedup-%d=%.2f boot-speedup-%d=%.2f\n", top,
                speedups[0], top, speedups[1], top, speedups[2]);
    return allSame ? 0 : 1;
}
