#include "CommandLine.h"

#include <charconv>

namespace ambrel::sim {
namespace {

const char* const kUsage =
    "usage: ambrel2-sim [--workdir DIR] [--clock-ms-per-frame MS] [--threads N] [--progress]\n"
    "                   [ACTION | OUTPUT]...\n"
    "  --threads N              threads for the frames, 1 = no workers (default: the cores,\n"
    "                           at most 8); every output is the same for every N\n"
    "actions, performed in order:\n"
    "  --preset NAME            default, waves, feer, грядки (bars), boot, test, 128, 32mark\n"
    "  --set CONTROL=VALUE      edit text, check box on|off, list item text, trackbar position\n"
    "  --seed N                 the same as --set eRandomSeed=N\n"
    "  --click BUTTON           bReset, bBestClear, bBestLoad, bBestSave, pbStat\n"
    "  --place BUTTON X Y       press and release left|right|middle at X, Y of the field view\n"
    "  --drag BUTTON X1 Y1 X2 Y2 ...  press at the first point, move through the others\n"
    "  --bg FILE                load FILE as the background picture\n"
    "  --run N                  start and run exactly N frames\n"
    "outputs, written after all actions:\n"
    "  --dump FILE              world state as JSON\n"
    "  --records FILE           every creature's 8560-byte record, greens then blues\n"
    "  --default-gene FILE      the 8560 bytes of the default gene\n"
    "  --field FILE, --background FILE, --graph FILE, --brain FILE\n"
    "                           pictures as .raw, .png or .bmp\n"
    "  --view FILE              the whole window as a PNG\n"
    "  --stats FILE             CSV, one row per displayed frame\n";

std::optional<int64_t> ParseInteger(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// "150" or "33.25": up to nine whole digits and nine decimals, kept exact.
std::optional<ClockStep> ParseMilliseconds(const std::string& text) {
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (whole.empty() || (point != std::string::npos && fraction.empty())) return std::nullopt;
    for (char c : whole + fraction)
        if (c < '0' || c > '9') return std::nullopt;
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (whole.size() > 9 || fraction.size() > 9) return std::nullopt;
    ClockStep step;
    step.Units = std::stoll(whole + fraction);
    for (size_t i = 0; i < fraction.size(); ++i) step.UnitsPerMs *= 10;
    return step;
}

std::optional<MouseButton> ParseButton(const std::string& text) {
    if (text == "left") return MouseButton::Left;
    if (text == "right") return MouseButton::Right;
    if (text == "middle") return MouseButton::Middle;
    return std::nullopt;
}

class Reader {
  public:
    explicit Reader(const std::vector<std::string>& args) : args_(args) {}
    bool Done() const { return next_ >= args_.size(); }
    const std::string& Next() { return args_[next_++]; }
    bool NextIsNumber() const { return !Done() && ParseInteger(args_[next_]).has_value(); }

    const std::string& Value(const std::string& option) {
        if (Done()) throw UsageError(option + " needs a value");
        return Next();
    }
    int64_t Integer(const std::string& option) {
        const std::string& text = Value(option);
        if (auto value = ParseInteger(text)) return *value;
        throw UsageError(option + ": '" + text + "' is not an integer");
    }
    int Coordinate(const std::string& option) {
        const int64_t value = Integer(option);
        if (value < -1000000 || value > 1000000)
            throw UsageError(option + ": coordinate " + std::to_string(value) + " out of range");
        return int(value);
    }
    MouseButton Button(const std::string& option) {
        const std::string& text = Value(option);
        if (auto button = ParseButton(text)) return *button;
        throw UsageError(option + ": unknown mouse button '" + text + "' (left, right, middle)");
    }

  private:
    const std::vector<std::string>& args_;
    size_t next_ = 0;
};

bool IsPicture(OutputKind kind) {
    return kind == OutputKind::Field || kind == OutputKind::Background ||
           kind == OutputKind::Graph || kind == OutputKind::Brain;
}

bool EndsWith(std::string text, const std::string& ending) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text.size() > ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::optional<OutputKind> OutputOption(const std::string& option) {
    static const std::pair<const char*, OutputKind> kOutputs[] = {
        {"--dump", OutputKind::Dump},
        {"--records", OutputKind::Records},
        {"--default-gene", OutputKind::DefaultGene},
        {"--field", OutputKind::Field},
        {"--background", OutputKind::Background},
        {"--graph", OutputKind::Graph},
        {"--brain", OutputKind::Brain},
        {"--view", OutputKind::View},
        {"--stats", OutputKind::Stats},
    };
    for (const auto& [name, kind] : kOutputs)
        if (option == name) return kind;
    return std::nullopt;
}

Action ParseAction(const std::string& option, Reader& in) {
    Action a{};
    if (option == "--preset") {
        a.Kind = ActionKind::Preset;
        const std::string& name = in.Value(option);
        a.Name = PresetButton(name);
        if (a.Name.empty()) throw UsageError("--preset: unknown preset '" + name + "'");
    } else if (option == "--set") {
        a.Kind = ActionKind::Set;
        const std::string& assignment = in.Value(option);
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError("--set: expected CONTROL=VALUE, got '" + assignment + "'");
        a.Name = assignment.substr(0, equals);
        a.Value = assignment.substr(equals + 1);
    } else if (option == "--seed") {
        a.Kind = ActionKind::Set;
        a.Name = "eRandomSeed";
        a.Value = in.Value(option);
    } else if (option == "--click") {
        a.Kind = ActionKind::Click;
        a.Name = in.Value(option);
        if (a.Name != "bReset" && a.Name != "bBestClear" && a.Name != "bBestLoad" &&
            a.Name != "bBestSave" && a.Name != "pbStat")
            throw UsageError("--click: unknown button '" + a.Name +
                             "' (bReset, bBestClear, bBestLoad, bBestSave, pbStat)");
    } else if (option == "--place") {
        a.Kind = ActionKind::Place;
        a.Button = in.Button(option);
        const int x = in.Coordinate(option);
        a.Points.emplace_back(x, in.Coordinate(option));
    } else if (option == "--drag") {
        a.Kind = ActionKind::Drag;
        a.Button = in.Button(option);
        while (in.NextIsNumber()) {
            const int x = in.Coordinate(option);
            a.Points.emplace_back(x, in.Coordinate(option));
        }
        if (a.Points.empty()) throw UsageError("--drag needs at least one point X Y");
    } else if (option == "--bg") {
        a.Kind = ActionKind::Background;
        a.Name = in.Value(option);
    } else if (option == "--run") {
        a.Kind = ActionKind::Run;
        a.Frames = in.Integer(option);
        if (a.Frames < 0) throw UsageError("--run: the number of frames must not be negative");
    } else {
        throw UsageError("unknown option '" + option + "' (see --help)");
    }
    return a;
}

}  // namespace

const char* UsageText() {
    return kUsage;
}

std::string PresetButton(const std::string& name) {
    static const std::pair<const char*, const char*> kPresets[] = {
        {"default", "bPresetDefault"}, {"waves", "bPresetWaves"}, {"feer", "bPresetFeer"},
        {"грядки", "bPresetBars"},     {"bars", "bPresetBars"},   {"boot", "bPresetBoot"},
        {"test", "bPresetTest"},       {"128", "bPreset128"},     {"32mark", "bPreset32mark"},
    };
    for (const auto& [preset, button] : kPresets)
        if (name == preset) return button;
    return {};
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    Reader in(args);
    bool workDirGiven = false;
    while (!in.Done()) {
        const std::string option = in.Next();
        if (option == "--help" || option == "-h") {
            cl.Help = true;
        } else if (option == "--progress") {
            cl.Progress = true;
        } else if (option == "--workdir") {
            if (workDirGiven) throw UsageError("--workdir given twice");
            workDirGiven = true;
            cl.WorkDir = in.Value(option);
            if (cl.WorkDir.empty()) throw UsageError("--workdir needs a folder");
        } else if (option == "--threads") {
            if (cl.Threads) throw UsageError("--threads given twice");
            const std::string& text = in.Value(option);
            const std::optional<int64_t> n = ParseInteger(text);
            if (!n || *n < 1 || *n > kMaxThreads)
                throw UsageError("--threads: '" + text + "' is not a whole number from 1 to " +
                                 std::to_string(kMaxThreads));
            cl.Threads = int(*n);
        } else if (option == "--clock-ms-per-frame") {
            if (cl.ClockPerFrame) throw UsageError("--clock-ms-per-frame given twice");
            const std::string& text = in.Value(option);
            cl.ClockPerFrame = ParseMilliseconds(text);
            if (!cl.ClockPerFrame)
                throw UsageError("--clock-ms-per-frame: '" + text +
                                 "' is not a decimal number of milliseconds (e.g. 50 or 12.5, "
                                 "at most 9 digits before and after the point)");
        } else if (auto kind = OutputOption(option)) {
            const std::string& path = in.Value(option);
            if (path.empty()) throw UsageError(option + " needs a file name");
            if (IsPicture(*kind) && !EndsWith(path, ".raw") && !EndsWith(path, ".png") &&
                !EndsWith(path, ".bmp"))
                throw UsageError(option + ": '" + path + "' must end in .raw, .png or .bmp");
            if (*kind == OutputKind::View && !EndsWith(path, ".png"))
                throw UsageError("--view: '" + path + "' must end in .png");
            cl.Outputs.push_back({*kind, path});
        } else {
            cl.Actions.push_back(ParseAction(option, in));
        }
    }
    return cl;
}

}  // namespace ambrel::sim
