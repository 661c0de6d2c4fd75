// The world without a window, driven through the same control model as the
// window, one user action per command-line action.
#include "Runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ListControls.h"
#include "Outputs.h"
#include "Progress.h"
#include "Replay.h"
#include "Toolkit.h"
#include "control/ControlModel.h"
#include "control/DataFolders.h"
#include "control/Version.h"
#include "core/Workers.h"
#include "display/Views.h"
#include "persistence/ByteStream.h"
#include "video/VideoWriter.h"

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

    // A world file keeps the virtual clock's time since its last tick, so a
    // loaded world ticks where the saved one would have.
    WorldSection Save() const {
        ByteWriter out;
        out.Put(step_.has_value());
        out.Put(sinceTick_);
        out.Put(step_ ? step_->UnitsPerMs : int64_t(1));
        return {kClockTag, std::move(out.Bytes())};
    }
    // Checks the section of a loaded file; Apply() takes it over.
    std::string Accept(const LoadedWorld& loaded, const std::string& path) {
        pending_ = 0;
        const std::vector<uint8_t>* bytes = loaded.Extra(kClockTag);
        if (!bytes) return {};
        ByteReader in(*bytes);
        bool wasVirtual = false;
        in.Into(wasVirtual);
        const int64_t since = in.Get<int64_t>();
        const int64_t unitsPerMs = in.Get<int64_t>();
        if (!in.Finished() || unitsPerMs <= 0 || since < 0)
            return "'" + path + "' does not hold a whole world (section CLCK is inconsistent)";
        if (wasVirtual && step_) pending_ = since * step_->UnitsPerMs / unitsPerMs;
        return {};
    }
    void Apply() { sinceTick_ = pending_; }

  private:
    static constexpr const char* kClockTag = "CLCK";
    ControlModel& model_;
    std::optional<ClockStep> step_;
    int64_t pending_ = 0;
    std::chrono::steady_clock::time_point start_;
    int64_t sinceTick_ = 0;
    int64_t ticks_ = 0;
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

// Whether a control change comes before the first loaded world or replay:
// only those can a rehearsal judge.
bool ChangesAControlFirst(const CommandLine& cl) {
    for (const Action& a : cl.Actions) {
        if (a.Kind == ActionKind::LoadWorld || a.Kind == ActionKind::Replay) return false;
        if (a.Kind == ActionKind::Set) return true;
    }
    return false;
}

// A disabled control refuses a change only after the actions before it have
// run. Trying the presets and control changes on a model of their own first
// reports the refusal before anything runs or is written. Runs, clicks and the
// mouse are left out: none of them leaves a control enabled or disabled.
// Nothing disables a preset's button, so without a control change there is
// nothing to rehearse, and a short run is spared a second world.
void RehearseControlChanges(const CommandLine& cl, const Toolkit& toolkit) {
    if (!ChangesAControlFirst(cl)) return;
    World world;
    world.WorkDir = cl.WorkDir;
    world.Decoder = toolkit.Decoder;
    ControlModel model(world);
    model.FormCreate();
    for (const Action& a : cl.Actions) {
        // What a loaded world's controls allow is known only once it is loaded.
        if (a.Kind == ActionKind::LoadWorld) break;
        if (a.Kind == ActionKind::Replay) return;  // its inputs decide what follows
        if (a.Kind == ActionKind::Preset) Require(model.UserClick(a.Name), a.Name);
        if (a.Kind == ActionKind::Set) ApplySet(model, a);
    }
}

// The option of a picture output, or null for any other output.
const char* PictureOption(OutputKind kind) {
    switch (kind) {
        case OutputKind::Field:
            return "--field";
        case OutputKind::Background:
            return "--background";
        case OutputKind::Graph:
            return "--graph";
        case OutputKind::Brain:
            return "--brain";
        default:
            return nullptr;
    }
}

// Whether an output draws the window or a chart.
bool Draws(const CommandLine& cl) {
    return std::any_of(cl.Outputs.begin(), cl.Outputs.end(), [](const Output& out) {
        return out.Kind == OutputKind::View || out.Kind == OutputKind::Plot;
    });
}

// What needs a toolkit this build lacks is refused before anything runs,
// naming the option, rather than failing after the runs.
void CheckToolkit(const CommandLine& cl, const Toolkit& toolkit) {
    const std::string noQt = " (this build has no Qt)";
    for (const Output& out : cl.Outputs) {
        const char* picture = PictureOption(out.Kind);
        if (picture && !toolkit.Writer && !EndsWithRaw(out.Path))
            throw UsageError(std::string(picture) + ": '" + out.Path +
                             "': pictures can only be written as .raw" + noQt);
        if (out.Kind == OutputKind::View && !toolkit.RenderView)
            throw UsageError("--view: cannot draw the window" + noQt);
        if (out.Kind == OutputKind::Plot && !toolkit.WriteChart)
            throw UsageError("--plot: cannot draw charts" + noQt);
    }
    for (const Action& a : cl.Actions)
        if (a.Kind == ActionKind::Background && !toolkit.Decoder)
            throw UsageError("--bg: cannot read pictures" + noQt);
}

// The folder must exist and be one the process can enter; a name the system
// cannot even look up is a usage error too, never an exception.
void CheckWorkDir(const std::string& dir) {
    struct stat info;
    if (::stat(dir.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw UsageError("--workdir: '" + dir + "' is not a folder");
        throw UsageError("--workdir: '" + dir + "' cannot be used: " + std::strerror(error));
    }
    if (!S_ISDIR(info.st_mode)) throw UsageError("--workdir: '" + dir + "' is not a folder");
    if (::access(dir.c_str(), X_OK) != 0)
        throw UsageError("--workdir: '" + dir + "' cannot be entered: " + std::strerror(errno));
}

// The name as the open dialog would hand it over; left as given when the
// current folder cannot be named (the load then reports what it meets).
std::string AbsoluteOrAsGiven(const std::string& name) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    return error ? name : path.string();
}

class Session {
  public:
    Session(const CommandLine& cl, const Toolkit& toolkit)
        : cl_(cl),
          toolkit_(toolkit),
          model_(world_),
          clock_(model_, cl.ClockPerFrame),
          progress_(stderr, isatty(fileno(stderr)) != 0) {
        world_.WorkDir = cl.WorkDir;
        world_.PictureFolders = InstalledDataFolders();
        world_.Decoder = toolkit_.Decoder;
        model_.PictureNotFoundHook = [this](const std::string& name) {
            if (cl_.Progress) progress_.BreakLine();
            std::fprintf(stderr,
                         "ambrel2-sim: picture '%s' not found in the working folder or the "
                         "installed data folders; the background is black\n",
                         name.c_str());
        };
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
            // A row costs microseconds of formatting: only for a --stats file.
            if (world_.DisplayedFrame && statsWanted_) stats_ += StatsRow(world_);
            if (world_.DisplayedFrame) RecordPictures();
            ++framesRun_;
            if (cl_.Progress) progress_.Show(framesRun_);
            StopWhenDone();
        };
    }

    void CheckActions() const {
        for (const Action& a : cl_.Actions)
            if (a.Kind == ActionKind::Set) CheckSetAction(model_, a);
    }

    void Start() {
        if (!cl_.Actions.empty() && cl_.Actions.front().Kind == ActionKind::Replay) {
            replay_ = std::make_unique<JournalReplay>(model_, world_, cl_.Actions.front().Name);
            replay_->Prepare();
        }
        model_.FormCreate();
    }

    bool MessageShown() const { return !model_.MessagesShown.empty(); }

    // The video is made before anything runs, so that a file that cannot be
    // written stops the invocation before its runs, not after them.
    bool OpenVideo() {
        if (!cl_.Video) return true;
        VideoOptions options;
        options.Scale = cl_.Video->Scale;
        std::string error;
        video_ = VideoWriter::Open(cl_.Video->Path, kViewSide, kViewSide, options, error);
        if (!video_) std::fprintf(stderr, "ambrel2-sim: %s\n", error.c_str());
        return video_ != nullptr;
    }

    void Perform(const Action& a) {
        if (a.Kind != ActionKind::SaveWorld) runJustEnded_ = false;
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
                chosenBackground_ = AbsoluteOrAsGiven(a.Name);
                Require(model_.UserClick("bOpenBg"), "bOpenBg");
                break;
            case ActionKind::Run:
                Run(a.Frames);
                break;
            case ActionKind::SaveWorld:
                SaveWorld(a.Name);
                break;
            case ActionKind::LoadWorld:
                LoadWorld(a.Name);
                break;
            case ActionKind::Replay:
                replay_->Play();
                break;
        }
    }

    // Returns false when an output could not be written.
    bool WriteOutputs() {
        bool ok = FinishVideo();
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
        runJustEnded_ = framesRun_ == frames && model_.State() == RunState::Idle;
        runTarget_ = -1;
        if (framesRun_ < frames)
            std::fprintf(stderr, "ambrel2-sim: the run ended after %lld of %lld frames\n",
                         static_cast<long long>(framesRun_), static_cast<long long>(frames));
    }

    // The field view and the chart's numbers of a displayed frame. The video
    // gets a copy; the world goes on at once.
    void RecordPictures() {
        if (plotted_) samples_.push_back(TakeHistorySample(world_));
        if (video_ && ++displayedForVideo_ % cl_.Video->Every == 0)
            video_->Add(ViewsOf(world_).FieldView);
    }

    bool Wanted(OutputKind kind) const {
        for (const Output& out : cl_.Outputs)
            if (out.Kind == kind) return true;
        return false;
    }

    bool FinishVideo() {
        std::string error;
        if (!video_ || video_->Finish(error)) return true;
        std::fprintf(stderr, "ambrel2-sim: %s\n", error.c_str());
        return false;
    }

    // Saved right after a --run, the world stands between two frames of that
    // run: the next --run, here or after --load-world, goes on with it.
    void SaveWorld(const std::string& path) {
        if (model_.SaveWorld(path, runJustEnded_, {clock_.Save()}) && runJustEnded_)
            model_.ContinueRun = true;
    }

    void LoadWorld(const std::string& path) {
        if (model_.LoadWorld(path, [&](const LoadedWorld& l) { return clock_.Accept(l, path); }))
            clock_.Apply();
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
                return WritePicture(world_.Field, out.Path, toolkit_.Writer, error);
            case OutputKind::Background:
                return WritePicture(world_.Bg, out.Path, toolkit_.Writer, error);
            case OutputKind::Graph:
                return WritePicture(ViewsOf(world_).GraphView, out.Path, toolkit_.Writer, error);
            case OutputKind::Brain:
                return WritePicture(world_.DnaPicture, out.Path, toolkit_.Writer, error);
            case OutputKind::View:
                return toolkit_.RenderView(model_, out.Path, error);
            case OutputKind::Stats:
                return WriteText(StatsHeader() + stats_, out.Path, error);
            case OutputKind::Plot:
                return toolkit_.WriteChart(samples_, out.Path, error);
        }
        return false;
    }

    const CommandLine& cl_;
    const Toolkit& toolkit_;
    World world_;
    ControlModel model_;
    Clock clock_;
    Progress progress_;
    std::string chosenBackground_;
    std::string stats_;
    const bool statsWanted_ = Wanted(OutputKind::Stats);
    const bool plotted_ = Wanted(OutputKind::Plot);
    std::unique_ptr<VideoWriter> video_;
    int64_t displayedForVideo_ = 0;
    std::vector<HistorySample> samples_;
    int64_t runTarget_ = -1;
    int64_t framesRun_ = 0;
    bool runJustEnded_ = false;
    std::unique_ptr<JournalReplay> replay_;
};

}  // namespace

int RunSimulator(const std::vector<std::string>& args, const Toolkit& toolkit) {
    try {
        const CommandLine cl = ParseCommandLine(args);
        if (cl.Help) {
            std::fputs(UsageText(), stdout);
            return 0;
        }
        if (cl.Version) {
            std::printf("ambrel2-sim %s\n", kAmbrelVersion);
            return 0;
        }
        if (cl.ListControls) {
            std::fputs(ListControlsText().c_str(), stdout);
            return 0;
        }
        if (cl.Actions.empty() && cl.Outputs.empty()) {
            std::fputs(ShortUsageText(), stderr);
            return 2;
        }
        if (toolkit.StartDrawingRunner && Draws(cl)) {
            std::string error;
            toolkit.StartDrawingRunner(args, error);
            std::fprintf(stderr, "ambrel2-sim: cannot draw the window or charts: %s\n",
                         error.c_str());
            return 1;
        }
        if (!cl.WorkDir.empty()) CheckWorkDir(cl.WorkDir);
        CheckToolkit(cl, toolkit);
        auto session = std::make_unique<Session>(cl, toolkit);
        session->CheckActions();
        RehearseControlChanges(cl, toolkit);
        session->Start();
        if (!session->OpenVideo()) return 1;
        for (const Action& a : cl.Actions) session->Perform(a);
        if (!session->WriteOutputs()) return 1;
        return cl.Strict && session->MessageShown() ? 3 : 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ambrel2-sim: %s\n", e.what());
        return 2;
    }
}

}  // namespace ambrel::sim
