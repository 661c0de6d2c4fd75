// Displayed frames per second of the empty 512 world in the main window, every
// frame displayed and painted on Qt's offscreen platform, beside the same
// frames run headless in the same process.
//   AMBREL_BENCH_SMOKE=1 shortens every run to a handful of frames.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "control/ControlModel.h"
#include "platform/QtImageIO.h"
#include "window/Unit1.h"
#include "world/World.h"

using namespace ambrel;

namespace {

int FramesPerRun() {
    return std::getenv("AMBREL_BENCH_SMOKE") ? 20 : 2000;
}

// Start-up reads "bg.bmp" and "Ambrel2.dna" from the world's folder: an empty
// one keeps the world empty and black wherever the bench is started.
std::string EmptyFolder() {
    char pattern[] = "/tmp/bench_window.XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/nonexistent";
}

// An empty world: nothing flows in, and the time scale stays at one displayed
// frame per frame (FrameSkip 1 after start-up, no automatic scaling).
void MakeEmpty(ControlModel& model) {
    model.UserSetText("eGreenAdd", "0,0");
    model.UserSetText("eRedAdd", "0,0");
    model.UserSetChecked("cbScaleAuto", false);
}

// Clicks Start and stops the run after `frames` frames; returns frames per second.
double RunFrames(ControlModel& model, int frames) {
    int done = 0;
    model.FrameEndHook = [&] {
        if (++done == frames) model.UserClick("bStartStop");
    };
    const auto start = std::chrono::steady_clock::now();
    model.UserClick("bStartStop");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    model.FrameEndHook = nullptr;
    return done / seconds;
}

double windowFps = 0, headlessFps = 0;

// Counts the paints of a widget, to show that each displayed frame reached the screen.
class PaintCounter : public QObject {
  public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

void BM_WindowDisplayedFrames(benchmark::State& state) {
    World world;
    QtImageDecoder decoder;
    world.Decoder = &decoder;
    world.WorkDir = EmptyFolder();
    ControlModel model(world);
    TForm1 form(model);
    form.show();
    QCoreApplication::processEvents();
    MakeEmpty(model);
    PaintCounter counter;
    form.Widget("pb")->installEventFilter(&counter);
    int frames = 0;
    for (auto _ : state) {
        windowFps = RunFrames(model, FramesPerRun());
        frames += FramesPerRun();
        state.SetIterationTime(FramesPerRun() / windowFps);
    }
    state.counters["fps"] = windowFps;
    state.counters["paints/frame"] = double(counter.Paints) / frames;
    rmdir(world.WorkDir.c_str());
}

void BM_HeadlessFrames(benchmark::State& state) {
    World world;
    QtImageDecoder decoder;
    world.Decoder = &decoder;
    world.WorkDir = EmptyFolder();
    ControlModel model(world);
    model.FormCreate();
    MakeEmpty(model);
    for (auto _ : state) {
        headlessFps = RunFrames(model, FramesPerRun());
        state.SetIterationTime(FramesPerRun() / headlessFps);
    }
    state.counters["fps"] = headlessFps;
    rmdir(world.WorkDir.c_str());
}

BENCHMARK(BM_WindowDisplayedFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform unless the caller chose one (Xvfb, say).
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("window: displayed-fps=%.0f headless-fps=%.0f ratio=%.2f\n", windowFps, headlessFps,
                headlessFps > 0 ? windowFps / headlessFps : 0.0);
    return 0;
}
