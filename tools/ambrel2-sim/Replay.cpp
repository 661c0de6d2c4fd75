#include "Replay.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "CommandLine.h"

namespace ambrel::sim {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out.flush());
}

std::string PlaceText(const InputPlace& p) {
    if (p.Idle) return "idle (input " + std::to_string(p.Order) + ")";
    std::string text = "frame " + std::to_string(p.Frame);
    if (p.At == PumpKind::Turn) return text + ", turn " + std::to_string(p.Turn);
    return text + (p.At == PumpKind::Graph ? ", graph step" : ", reset");
}

void Note(const std::string& text) {
    std::fprintf(stderr, "ambrel2-sim: --replay: %s\n", text.c_str());
}

}  // namespace

JournalReplay::JournalReplay(ControlModel& model, World& world, std::string journalPath)
    : model_(model), world_(world), path_(std::move(journalPath)) {}

JournalReplay::~JournalReplay() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

void JournalReplay::Prepare() {
    std::string error;
    if (!ReadJournal(path_, journal_, error))
        throw UsageError("--replay: '" + path_ + "' " + error);
    std::string pattern = (fs::temp_directory_path() / "ambrel2-replay-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw UsageError("--replay: cannot make a folder for the start state in " +
                         fs::temp_directory_path().string());
    folder_ = pattern;
    const std::string userFolder = world_.WorkDir;
    world_.WorkDir = folder_.string();
    // Only the window's creation is a start state so far; a saved world would
    // be restored after FormCreate instead, by a kind of its own.
    LayOutStart(userFolder);
}

// The start files as the window read them; the presets' pictures from the
// user's folder, checked against those the session had.
void JournalReplay::LayOutStart(const std::string& userFolder) {
    for (const auto& [name, bytes] : journal_.Start.Files)
        if (bytes && !WriteBytes(folder_ / name, *bytes))
            throw UsageError("--replay: cannot write the start file '" + name + "'");
    for (const auto& [name, stamp] : journal_.Start.Pictures) {
        if (!stamp) continue;  // the session had none: neither has the replay
        const fs::path source = fs::path(userFolder.empty() ? "." : userFolder) / name;
        const auto bytes = ReadBytes(source);
        if (!bytes) {
            Note("the session had '" + name + "', which is missing here; a preset that loads it " +
                 "plays differently");
            continue;
        }
        const FileStamp here = StampOf(*bytes);
        if (here.Size != stamp->Size || here.Fnv1a != stamp->Fnv1a)
            Note("'" + source.string() + "' differs from the session's; a preset that loads it " +
                 "plays differently");
        WriteBytes(folder_ / name, *bytes);
    }
}

void JournalReplay::Play() {
    auto pump = model_.PumpHook;
    auto frameStart = model_.FrameStartHook;
    auto choose = model_.ChooseBackgroundHook;
    model_.PumpHook = [this] { AtPump(); };
    model_.FrameStartHook = nullptr;  // the recorded ticks stand in for the clock
    model_.ChooseBackgroundHook = [this](std::string& path) { return ChooseBackground(path); };

    while (!stopped_ && next_ < journal_.Events.size()) {
        const InputEvent& e = journal_.Events[next_];
        if (!e.Place.Idle) {
            Diverge(e, "was never reached");
            break;
        }
        ++next_;
        Apply(e);
    }
    if (!stopped_ && !journal_.Complete) {
        const std::string why =
            journal_.Problem.empty() ? "the journal has no end line" : journal_.Problem;
        Note("the session was cut short (" + why + "): played " + std::to_string(next_) +
             " inputs up to line " + std::to_string(journal_.Lines) + ", ending at frame " +
             std::to_string(world_.Iteration));
    }

    model_.PumpHook = pump;
    model_.FrameStartHook = frameStart;
    model_.ChooseBackgroundHook = choose;
}

// The inputs the window dispatched at this pump. When the journal has no
// more, the recording ended during the run: the run stops after the frame of
// the end line, or of the last input when the journal was cut short.
void JournalReplay::AtPump() {
    const int64_t serial = model_.PumpSerial();
    while (!stopped_ && next_ < journal_.Events.size()) {
        const InputEvent& e = journal_.Events[next_];
        if (e.Place.Idle) return;
        // Frames only grow within a run: an input of a frame gone by was missed.
        const bool passed = e.Place.Pump > serial && model_.Place().Frame > e.Place.Frame;
        if (e.Place.Pump > serial && !passed) return;
        if (passed || e.Place.Pump < serial || !SamePlace(e)) {
            Diverge(e, "does not fall at its place (the replay is at " + PlaceText(model_.Place()) +
                           ")");
            return;
        }
        ++next_;
        Apply(e);
    }
    // A recording stopped during a run goes on to the pump of its end line.
    const std::optional<InputEvent>& end = journal_.EndLine;
    if (!stopped_ && end && !end->Place.Idle && serial < end->Place.Pump) return;
    EndRun();
}

bool JournalReplay::SamePlace(const InputEvent& e) const {
    const InputPlace here = model_.Place();
    return !here.Idle && here.Frame == e.Place.Frame && here.At == e.Place.At &&
           here.Turn == e.Place.Turn;
}

// The open-picture dialog: the ticks and exposures it let through, then its answer.
bool JournalReplay::ChooseBackground(std::string& path) {
    while (!stopped_ && next_ < journal_.Events.size()) {
        const InputEvent& e = journal_.Events[next_];
        if (e.Kind == InputKind::OpenPicture) {
            ++next_;
            if (!InOrder(e)) return false;
            if (e.On) path = PicturePath(e);
            return e.On;
        }
        if (e.Kind != InputKind::Tick && e.Kind != InputKind::Paint) {
            Diverge(e, "comes where the open-picture dialog's answer belongs");
            return false;
        }
        ++next_;
        Apply(e);
    }
    return false;
}

// The chosen file itself when it is still the same, so that a message naming
// it reads as the window's; otherwise the recorded bytes.
std::string JournalReplay::PicturePath(const InputEvent& e) {
    if (!e.Content) return e.Path;
    if (ReadBytes(e.Path) == e.Content) return e.Path;
    const fs::path copy = folder_ / ("picture-" + std::to_string(e.Line) + "-" +
                                     fs::path(e.Path).filename().string());
    WriteBytes(copy, *e.Content);
    return copy.string();
}

void JournalReplay::Apply(const InputEvent& e) {
    if (!InOrder(e)) return;
    switch (e.Kind) {
        case InputKind::Text:
            model_.UserSetText(e.Control, e.Text);
            break;
        case InputKind::Check:
            model_.UserSetChecked(e.Control, e.On);
            break;
        case InputKind::Choose:
            model_.UserChooseItem(e.Control, e.Index);
            break;
        case InputKind::Position:
            model_.UserSetPosition(e.Control, e.Index);
            break;
        case InputKind::Click:
            model_.UserClick(e.Control);
            break;
        case InputKind::MouseDown:
            model_.MouseDown(e.Button, e.X, e.Y);
            break;
        case InputKind::MouseMove:
            model_.MouseMove(e.X, e.Y);
            break;
        case InputKind::MouseUp:
            model_.MouseUp();
            break;
        case InputKind::DnaMouseDown:
            model_.BestDnaMouseDown(e.Button, e.X, e.Y);
            break;
        case InputKind::Tick:
            model_.TimerTick();
            break;
        case InputKind::Paint:
            model_.FormPaint();
            break;
        case InputKind::Close:
            model_.FormClose();
            break;
        case InputKind::OpenPicture:
            Diverge(e, "answers an open-picture dialog that was not opened");
            break;
        case InputKind::End:
            break;
    }
}

// Idle inputs are numbered: a line lost or moved shows here.
bool JournalReplay::InOrder(const InputEvent& e) {
    if (!e.Place.Idle) return true;
    if (e.Place.Order != idleApplied_) {
        Diverge(e, "comes out of order (input " + std::to_string(idleApplied_) + " was expected)");
        return false;
    }
    ++idleApplied_;
    return true;
}

void JournalReplay::Diverge(const InputEvent& e, const std::string& why) {
    Note("line " + std::to_string(e.Line) + ": the input recorded at " + PlaceText(e.Place) + " " +
         why + "; the replay stops there, at frame " + std::to_string(world_.Iteration));
    stopped_ = true;
    EndRun();
}

// As the user's stop would, but without the click's own effects (the help box).
void JournalReplay::EndRun() {
    if (model_.RunInProgress() && model_.State() == RunState::Running)
        model_.SetCaption("bStartStop", kCaptionStopping);
}

}  // namespace ambrel::sim
