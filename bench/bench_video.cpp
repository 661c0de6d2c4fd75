// What recording a video costs the frame rate: the default preset run plainly
// and while every displayed frame of the field view goes to an H.264 file, back
// to back in each iteration, so the ratio comes from one run.
//   realclock:  Timer1 from the monotonic clock, the time scale moving by itself
//               (a default-preset run as a user starts it)
//   everyframe: automatic scaling off, every frame displayed and recorded
//   AMBREL_BENCH_SMOKE=1 shortens every run to a handful of frames.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "control/ControlModel.h"
#include "display/Views.h"
#include "platform/QtImageIO.h"
#include "video/VideoWriter.h"
#include "world/World.h"

using namespace ambrel;

namespace {

int FramesPerRun() {
    return std::getenv("AMBREL_BENCH_SMOKE") ? 10 : 1500;
}

std::string WorldFolder() {
    char pattern[] = "/tmp/bench_video.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return "/nonexistent";
    std::error_code ignored;
    std::filesystem::copy_file(AMBREL_SOURCE_DIR "/assets/bg.bmp", std::string(dir) + "/bg.bmp",
                               ignored);
    return dir;
}

// One default-preset run of `frames` frames from start-up; returns its seconds.
double TimedRun(bool everyFrame, bool record, int frames) {
    World world;
    QtImageDecoder decoder;
    world.Decoder = &decoder;
    world.WorkDir = WorldFolder();
    ControlModel model(world);
    model.FormCreate();
    model.UserClick("bPresetDefault");
    model.UserSetText("eRandomSeed", "42");
    if (everyFrame) {
        model.UserSetChecked("cbScaleAuto", false);
        model.UserSetPosition("tbTimeScale", 10);
    }
    std::unique_ptr<VideoWriter> video;
    std::string error;
    if (record)
        video = VideoWriter::Open(world.WorkDir + "/run.mp4", kViewSide, kViewSide, {}, error);
    if (record && !video) std::fprintf(stderr, "%s\n", error.c_str());

    const auto start = std::chrono::steady_clock::now();
    int64_t ticks = 0;
    model.PumpHook = [&] {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        for (; ticks < ns / 100'000'000; ++ticks) model.TimerTick();
    };
    int done = 0;
    model.FrameEndHook = [&] {
        if (video && world.DisplayedFrame) video->Add(ViewsOf(world).FieldView);
        if (++done == frames) model.UserClick("bStartStop");
    };
    model.UserClick("bStartStop");
    if (video && !video->Finish(error)) std::fprintf(stderr, "%s\n", error.c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(world.WorkDir);
    return seconds;
}

void BM_RecordingCost(benchmark::State& state) {
    const bool everyFrame = state.range(0) == 1;
    double plain = 0, recorded = 0;
    for (auto _ : state) {
        const double a = TimedRun(everyFrame, false, FramesPerRun());
        const double b = TimedRun(everyFrame, true, FramesPerRun());
        plain += a, recorded += b;
        state.SetIterationTime(a + b);
    }
    const double frames = double(FramesPerRun()) * state.iterations();
    state.counters["plain_fps"] = frames / plain;
    state.counters["recording_fps"] = frames / recorded;
    state.counters["slowdown_%"] = 100.0 * (recorded / plain - 1.0);
    state.SetLabel(everyFrame ? "everyframe" : "realclock");
}

BENCHMARK(BM_RecordingCost)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(std::getenv("AMBREL_BENCH_SMOKE") ? 1 : 2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
