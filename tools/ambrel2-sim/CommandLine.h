#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "display/BestView.h"

namespace ambrel::sim {

// A wrong command line: one line for stderr, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class ActionKind { Preset, Set, Click, Place, Drag, Background, Run };

struct Action {
    ActionKind Kind;
    std::string Name;   // button, control or file
    std::string Value;  // --set value
    MouseButton Button = MouseButton::Left;
    std::vector<std::pair<int, int>> Points;
    int64_t Frames = 0;
};

enum class OutputKind { Dump, Records, DefaultGene, Field, Background, Graph, Brain, View, Stats };

struct Output {
    OutputKind Kind;
    std::string Path;
};

// The virtual clock's step, exactly as written: Units / UnitsPerMs milliseconds.
struct ClockStep {
    int64_t Units = 0;
    int64_t UnitsPerMs = 1;
};

struct CommandLine {
    bool Help = false;
    bool Progress = false;
    std::string WorkDir;
    std::optional<ClockStep> ClockPerFrame;  // virtual clock
    std::optional<int> Threads;              // frame threads; none given: the default
    std::vector<Action> Actions;
    std::vector<Output> Outputs;
};

// Checks the syntax of every argument; names of controls are checked later
// against the control model.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
const char* UsageText();

// The most --threads accepts.
constexpr int kMaxThreads = 256;

// The button a preset name stands for ("boot" -> "bPresetBoot"), or empty.
std::string PresetButton(const std::string& name);

}  // namespace ambrel::sim
