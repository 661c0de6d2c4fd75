#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/MouseButton.h"

namespace ambrel::sim {

// A wrong command line: one line for stderr, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class ActionKind {
    Preset,
    Set,
    Click,
    Place,
    Drag,
    Background,
    Run,
    SaveWorld,
    LoadWorld,
    Replay
};

struct Action {
    ActionKind Kind;
    std::string Name;   // button, control or file (--bg, --save-world, --load-world)
    std::string Value;  // --set value
    MouseButton Button = MouseButton::Left;
    std::vector<std::pair<int, int>> Points;
    int64_t Frames = 0;
};

enum class OutputKind {
    Dump,
    Records,
    DefaultGene,
    Field,
    Background,
    Graph,
    Brain,
    View,
    Stats,
    Plot,
};

struct Output {
    OutputKind Kind;
    std::string Path;
};

// The virtual clock's step, exactly as written: Units / UnitsPerMs milliseconds.
struct ClockStep {
    int64_t Units = 0;
    int64_t UnitsPerMs = 1;
};

// --video FILE with its --video-every and --video-scale.
struct VideoOutput {
    std::string Path;
    int64_t Every = 1;  // keep every Every-th displayed frame
    int Scale = 1;
};

struct CommandLine {
    bool Help = false;
    bool Version = false;
    bool ListControls = false;
    bool Strict = false;  // exit status 3 after a message box
    bool Progress = false;
    std::string WorkDir;
    std::optional<ClockStep> ClockPerFrame;  // virtual clock
    std::optional<int> Threads;              // frame threads; none given: the default
    std::vector<Action> Actions;
    std::vector<Output> Outputs;
    std::optional<VideoOutput> Video;
};

// Checks the syntax of every argument; names of controls are checked later
// against the control model.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
const char* UsageText();
// The usage line and a pointer to --help, for a command line that asks for nothing.
const char* ShortUsageText();

// The most --threads accepts.
constexpr int kMaxThreads = 256;

// The button a preset name stands for ("boot" -> "bPresetBoot"), or empty.
std::string PresetButton(const std::string& name);

}  // namespace ambrel::sim
