// The world without a window, driven through the same control model as the
// window, one user action per command-line action.
#include "Runner.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Outputs.h"
#include "control/ControlModel.h"
#include "control/Unit1.h"
#include "platform/QtImageIO.h"
#include "world/Workers.h"

namespace ambrel::sim {
namespace {

constexpr int64_t kTickNs = 100'000'000;  // Timer1's 100 ms

// Feeds Timer1's ticks into the model: from a virtual clock that advances a
// fixed step at every frame start, or from the monotonic clock.
class Clock {
  public:
    Clock(ControlModel& model, std::optional<ClockStep> step)
        : model_(model), step_(step), start_(std::chrono::steady_clock::now()) {}

    void FrameStart() {
        if (!step_) {
            PollRealTime();
            return;
        }
        // Only the time since the last tick is kept, so no run is too long for it.
        const int64_t tick = 100 * step_->UnitsPerMs;
        sinceTick_ += step_->Units;
        for (; sinceTick_ >= tick; sinceTick_ -= tick) model_.TimerTick();
    }
    void PollRealTime() {
        if (step_) return;
        const auto elapsed = std::chrono::steady_clock::now() - start_;
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        for (; ticks_ < ns / kTickNs; ++ticks_) model_.TimerTick();
    }

  private:
    ControlModel& model_;
    std::optional<ClockStep> step_;
    std::chrono::steady_clock::time_point start_;
    int64_t sinceTick_ = 0;
    int64_t ticks_ = 0;
};

class ProgressBar {
  public:
    void Begin(int64_t total) {
        total_ = total;
        shown_ = -1;
        Show(0);
    }
    void Show(int64_t done) {
        const int64_t permille = total_ > 0 ? done * 1000 / total_ : 1000;
        if (permille == shown_ && onLine_) return;
        shown_ = permille;
        onLine_ = true;
        const int width = 40;
        const int filled = int(permille * width / 1000);
        std::fprintf(stderr, "\r[%s%s] %lld/%lld", std::string(filled, '#').c_str(),
                     std::string(width - filled, '.').c_str(), static_cast<long long>(done),
                     static_cast<long long>(total_));
        std::fflush(stderr);
    }
    // A message gets a line of its own; the next frame draws the bar below it.
    void BreakLine() {
        if (onLine_) std::fputc('\n', stderr);
        onLine_ = false;
    }
    void End() { BreakLine(); }

  private:
    int64_t total_ = 0;
    int64_t shown_ = -1;
    bool onLine_ = false;
};

std::optional<int> ParsePosition(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// What a control accepts from --set, checked before anything runs.
void CheckSetAction(const ControlModel& model, const Action& a) {
    if (!model.Has(a.Name)) throw UsageError("--set: unknown control '" + a.Name + "'");
    const Control& c = model.Get(a.Name);
    switch (c.Kind) {
        case ControlKind::Edit:
            if (a.Value.find_first_of("\r\n") == std::string::npos) return;
            throw UsageError("--set " + a.Name + ": an edit holds a single line");
        case ControlKind::CheckBox:
            if (a.Value != "on" && a.Value != "off")
                throw UsageError("--set " + a.Name + ": expected on or off, got '" + a.Value + "'");
            return;
        case ControlKind::ComboBox:
            if (model.FindItem(a.Name, a.Value) < 0)
                throw UsageError("--set " + a.Name + ": no item '" + a.Value + "'");
            return;
        case ControlKind::TrackBar:
            if (auto position = ParsePosition(a.Value);
                position && *position >= c.Min && *position <= c.Max)
                return;
            throw UsageError("--set " + a.Name + ": '" + a.Value + "' is not a position from " +
                             std::to_string(c.Min) + " to " + std::to_string(c.Max));
        default:
            throw UsageError("--set: '" + a.Name + "' is not an edit, check box, list or trackbar");
    }
}

void Require(bool accepted, const std::string& control) {
    if (!accepted) throw UsageError("'" + control + "' is disabled and refuses the change");
}

void ApplySet(ControlModel& model, const Action& a) {
    const Control& c = model.Get(a.Name);
    bool accepted = true;
    switch (c.Kind) {
        case ControlKind::Edit:
            accepted = model.UserSetText(a.Name, a.Value);
            break;
        case ControlKind::CheckBox:
            accepted = model.UserSetChecked(a.Name, a.Value == "on");
            break;
        case ControlKind::ComboBox:
            accepted = model.UserChooseItem(a.Name, model.FindItem(a.Name, a.Value));
            break;
        case ControlKind::TrackBar:
            accepted = model.UserSetPosition(a.Name, *ParsePosition(a.Value));
            break;
        default:
            break;
    }
    Require(accepted, a.Name);
}

// A disabled control refuses a change only after the actions before it have
// run. Trying the presets and control changes on a model of their own first
// reports the refusal before anything runs or is written. Runs, clicks and the
// mouse are left out: none of them leaves a control enabled or disabled.
void RehearseControlChanges(const CommandLine& cl) {
    World world;
    world.WorkDir = cl.WorkDir;
    QtImageDecoder decoder;
    world.Decoder = &decoder;
    ControlModel model(world);
    model.FormCreate();
    for (const Action& a : cl.Actions) {
        if (a.Kind == ActionKind::Preset) Require(model.UserClick(a.Name), a.Name);
        if (a.Kind == ActionKind::Set) ApplySet(model, a);
    }
}

class Session {
  public:
    Session(const CommandLine& cl) : cl_(cl), model_(world_), clock_(model_, cl.ClockPerFrame) {
        world_.WorkDir = cl.WorkDir;
        world_.Decoder = &decoder_;
        SetFrameThreads(world_, cl.Threads.value_or(DefaultThreadCount()));
        model_.MessageHook = [this](const std::string& text) {
            if (cl_.Progress) progress_.BreakLine();
            std::fprintf(stderr, "%s\n", text.c_str());
        };
        model_.FrameStartHook = [this] { clock_.FrameStart(); };
        model_.PumpHook = [this] { clock_.PollRealTime(); };
        model_.ChooseBackgroundHook = [this](std::string& path) {
            path = chosenBackground_;
            return true;
        };
        model_.RunStartHook = [this] { StopWhenDone(); };
        model_.FrameEndHook = [this] {
            if (world_.DisplayedFrame) stats_ += StatsRow(world_);
            ++framesRun_;
            if (cl_.Progress) progress_.Show(framesRun_);
            StopWhenDone();
        };
    }

    void CheckActions() const {
        for (const Action& a : cl_.Actions)
            if (a.Kind == ActionKind::Set) CheckSetAction(model_, a);
    }

    void Start() { model_.FormCreate(); }

    void Perform(const Action& a) {
        switch (a.Kind) {
            case ActionKind::Preset:
                Require(model_.UserClick(a.Name), a.Name);
                break;
            case ActionKind::Set:
                ApplySet(model_, a);
                break;
            case ActionKind::Click:
                Require(model_.UserClick(a.Name), a.Name);
                break;
            case ActionKind::Place:
                model_.MouseDown(a.Button, a.Points[0].first, a.Points[0].second);
                model_.MouseUp();
                break;
            case ActionKind::Drag:
                model_.MouseDown(a.Button, a.Points[0].first, a.Points[0].second);
                for (size_t i = 1; i < a.Points.size(); ++i)
                    model_.MouseMove(a.Points[i].first, a.Points[i].second);
                model_.MouseUp();
                break;
            case ActionKind::Background:
                chosenBackground_ = std::filesystem::absolute(a.Name).string();
                Require(model_.UserClick("bOpenBg"), "bOpenBg");
                break;
            case ActionKind::Run:
                Run(a.Frames);
                break;
        }
    }

    // Returns false when an output could not be written.
    bool WriteOutputs() {
        bool ok = true;
        for (const Output& out : cl_.Outputs) {
            std::string error;
            if (!WriteOutput(out, error)) {
                std::fprintf(stderr, "ambrel2-sim: %s\n", error.c_str());
                ok = false;
            }
        }
        return ok;
    }

  private:
    void Run(int64_t frames) {
        runTarget_ = frames;
        framesRun_ = 0;
        if (cl_.Progress) progress_.Begin(frames);
        model_.UserClick("bStartStop");
        if (cl_.Progress) progress_.End();
        runTarget_ = -1;
    }

    // The stop is asked for at the end of the last frame, as a user's click would.
    void StopWhenDone() {
        if (runTarget_ >= 0 && framesRun_ >= runTarget_ && model_.State() == RunState::Running)
            model_.UserClick("bStartStop");
    }

    bool WriteOutput(const Output& out, std::string& error) {
        switch (out.Kind) {
            case OutputKind::Dump:
                return WriteDump(model_, out.Path, error);
            case OutputKind::Records:
                return WriteRecords(world_, out.Path, error);
            case OutputKind::DefaultGene:
                return WriteDefaultGene(world_, out.Path, error);
            case OutputKind::Field:
                return WritePicture(world_.Field, out.Path, error);
            case OutputKind::Background:
                return WritePicture(world_.Bg, out.Path, error);
            case OutputKind::Graph:
                return WritePicture(world_.GraphView, out.Path, error);
            case OutputKind::Brain:
                return WritePicture(world_.DnaPicture, out.Path, error);
            case OutputKind::View:
                return RenderWindowToPng(model_, out.Path, error);
            case OutputKind::Stats:
                return WriteText(StatsHeader() + stats_, out.Path, error);
        }
        return false;
    }

    const CommandLine& cl_;
    World world_;
    QtImageDecoder decoder_;
    ControlModel model_;
    Clock clock_;
    ProgressBar progress_;
    std::string chosenBackground_;
    std::string stats_;
    int64_t runTarget_ = -1;
    int64_t framesRun_ = 0;
};

}  // namespace

int RunSimulator(const std::vector<std::string>& args) {
    try {
        const CommandLine cl = ParseCommandLine(args);
        if (cl.Help) {
            std::fputs(UsageText(), stdout);
            return 0;
        }
        if (!cl.WorkDir.empty() && !std::filesystem::is_directory(cl.WorkDir))
            throw UsageError("--workdir: '" + cl.WorkDir + "' is not a folder");
        auto session = std::make_unique<Session>(cl);
        session->CheckActions();
        RehearseControlChanges(cl);
        session->Start();
        for (const Action& a : cl.Actions) session->Perform(a);
        return session->WriteOutputs() ? 0 : 1;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ambrel2-sim: %s\n", e.what());
        return 2;
    }
}

}  // namespace ambrel::sim
