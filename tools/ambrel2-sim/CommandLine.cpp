/*
 * Turns the program's arguments into a CommandLine, or throws UsageError with a message for the
 * user. ParseCommandLine takes one option at a time from a Reader, and the branch or helper for
 * that option takes its values from the same Reader, so each must consume exactly what belongs to
 * it. Plain options are tried first, then outputs, then the video options; what is left goes to
 * ParseAction, which rejects unknown names. Actions and outputs keep the order given. No file is
 * opened here, so names are checked by their form only.
 */
#include "CommandLine.h"

#include <charconv>

namespace ambrel::sim {
namespace {

// One line per option: a new option adds its own lines where it belongs.
const char* const kUsage =
    "usage: ambrel2-sim [OPTION]... [ACTION | OUTPUT]...\n"
    "Runs the Ambrel2 world without a window: the same engine and controls as the\n"
    "window, one user action per ACTION in the order given, then writes each OUTPUT.\n"
    "Start-up is the window's: every control at its default, the background \"bg.bmp\",\n"
    "a world reset, then the gene file \"Ambrel2.dna\" as the default gene when present.\n"
    "\n"
    "options, before the actions:\n"
    "  --workdir DIR            working folder: pictures named without a folder and the\n"
    "                           gene file Ambrel2.dna are read there, and Ambrel2.dna is\n"
    "                           written there (default: the current folder)\n"
    "  --clock-ms-per-frame MS  virtual clock: MS milliseconds (point as separator, e.g.\n"
    "                           20 or 12.5) pass at every frame start. The 100 ms timer it\n"
    "                           drives decides, with \"авто масштаб\" on, which frames are\n"
    "                           displayed; only a virtual clock makes such runs repeat.\n"
    "                           Default: the real clock\n"
    "  --progress               shows each --run's progress on stderr: on a terminal a\n"
    "                           bar with frames/s and the time left, otherwise one line\n"
    "                           every 10 % of the run or every 10 s\n"
    "  --strict                 exit status 3 when any message box was shown\n"
    "  --threads N              threads for the frames, 1 = no workers (default: the cores,\n"
    "                           at most 8); every output is the same for every N\n"
    "  --list-controls          prints every control: name, kind, caption, default,\n"
    "                           items or range, meaning; then exits\n"
    "  --version                prints the version and exits\n"
    "  --help                   prints this help and exits\n"
    "\n"
    "actions, performed in the order given:\n"
    "  --preset NAME            clicks a preset: default, waves, feer, грядки (or bars),\n"
    "                           boot, test, 128, 32mark\n"
    "  --set CONTROL=VALUE      changes a control as the user does: an edit takes the text\n"
    "                           (decimal comma: eGreenAdd=5,0), a check box on or off, a\n"
    "                           list the item's text (cbWidth=128), a trackbar a position\n"
    "                           (tbScale=80); names and values: --list-controls\n"
    "  --seed N                 the same as --set eRandomSeed=N\n"
    "  --click BUTTON           clicks bReset, bBestClear, bBestLoad, bBestSave, or the\n"
    "                           graph pbStat (clears it)\n"
    "  --place BUTTON X Y       presses and releases the mouse BUTTON at pixel X, Y of the\n"
    "                           512 x 512 field view: left places an animal, right a plant,\n"
    "                           middle nothing; pixels 1..511 place\n"
    "  --drag BUTTON X1 Y1 X2 Y2 ...\n"
    "                           presses at the first point, moves through the others (one\n"
    "                           creature per point), releases at the last\n"
    "  --bg FILE                chooses FILE (from the current folder) in the open-picture\n"
    "                           dialog of \"файл ...\"\n"
    "  --run N                  clicks Старт and runs exactly N frames, then stops; a file\n"
    "                           error of the automatic gene save ends the run early, as\n"
    "                           in the window\n"
    "  --save-world FILE        saves the whole world (every creature, the Grid, the\n"
    "                           pictures, the controls, the generator, the clock) to a\n"
    "                           world file; saved right after a --run, it is a point\n"
    "                           between two frames of that run, and the next --run (here\n"
    "                           or after --load-world) goes on with the same run\n"
    "  --load-world FILE        replaces the whole world by a world file; a damaged,\n"
    "                           foreign or newer file gives a message, nothing changes\n"
    "  --replay FILE            plays a session journal recorded by the window (the first\n"
    "                           action): its start state, then every input at its place\n"
    "\n"
    "outputs, written after all actions (FILE relative to the current folder):\n"
    "  --dump FILE              the world state as JSON: counters, Settings, every\n"
    "                           control, every creature, the messages shown (a float\n"
    "                           that is not finite as the string \"inf\", \"-inf\" or \"nan\")\n"
    "  --records FILE           every creature's 8560-byte record, plants then animals\n"
    "  --default-gene FILE      the 8560 bytes of the default gene (Ambrel2.dna's layout)\n"
    "  --field FILE             the field picture, one pixel per cell\n"
    "  --background FILE        the background picture, marks included\n"
    "  --graph FILE             the population graph, 513 x 140\n"
    "  --brain FILE             the best animal's brain picture, 117 x 41\n"
    "  --view FILE              the whole window as a person sees it, .png\n"
    "  --stats FILE             CSV: a header, then one row per displayed frame with\n"
    "                           Iteration, GreenCount, BlueCount, the fuel sums and the\n"
    "                           carnivore fuel sums of each kind, BestFF, MutationValue,\n"
    "                           FrameSkip\n"
    "  --plot FILE              a chart of the stats rows of the whole invocation, .png\n"
    "                           or .svg: masses, blue count, BestFF, carnivores' share\n"
    "\n"
    "output written while the runs go on:\n"
    "  --video FILE             every displayed frame of the field view as one frame of\n"
    "                           an .mp4 (H.264) or .webm (VP9) file\n"
    "  --video-every K          keeps only every K-th displayed frame\n"
    "  --video-scale S          S times larger (1 to 8), pixels repeated\n"
    "  Pictures: FILE.raw holds the 32-bit words 0x00RRGGBB little-endian, row by row,\n"
    "  without a header; FILE.png and FILE.bmp hold an image.\n"
    "\n"
    "files:\n"
    "  A picture named without a folder (bg.bmp at start-up; europe.bmp, bars.bmp,\n"
    "  path.bmp, bars32.bmp of the presets) is read from the working folder, else from\n"
    "  share/ambrel2 beside the program's bin folder, else from ambrel2/ in each folder\n"
    "  of XDG_DATA_DIRS (default /usr/local/share:/usr/share). A picture found nowhere\n"
    "  gives a black background and one line on stderr.\n"
    "  Ambrel2.dna lives in the working folder only. With selection on (\"вкл\" in\n"
    "  \"Селекция лучшего\") a run saves its best gene there, and every later run or\n"
    "  window started in that folder begins from it: for a repeatable run, use a fresh\n"
    "  folder or remove Ambrel2.dna first.\n"
    "  Message boxes the window would show (conversion and file errors) are printed on\n"
    "  stderr, one line each, and recorded in the dump; the program goes on.\n"
    "\n"
    "exit status:\n"
    "  0  clean\n"
    "  1  an output could not be written\n"
    "  2  usage error (also: no action and no output): nothing run, nothing written\n"
    "  3  with --strict only: a message box was shown; the run still completed\n"
    "  An output that could not be written gives 1 also with --strict.\n"
    "\n"
    "example:\n"
    "  ambrel2-sim --clock-ms-per-frame 20 --preset boot --seed 42 --run 2000 \\\n"
    "      --stats boot.csv --view boot.png\n";

// ParseCommandLine accepts a line with neither action nor output without an error, so the caller
// has to notice that case and show this text.
const char* const kShortUsage =
    "usage: ambrel2-sim [OPTION]... [ACTION | OUTPUT]...\n"
    "Nothing to do: give an action (e.g. --run 100) or an output (e.g. --dump FILE).\n"
    "'ambrel2-sim --help' describes every option.\n";

// The whole text must be one number: "12x" stops before the end and is refused, as are an empty
// text, a leading plus or blank, and a value beyond 64 bits. A leading minus is accepted, so
// callers check the sign themselves.
std::optional<int64_t> ParseInteger(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// "150" or "33.25": up to nine whole digits and nine decimals, kept exact.
std::optional<ClockStep> ParseMilliseconds(const std::string& text) {
    // Splits at the first point. "20" has no point and gives an empty fraction, which is fine,
    // while "5." and ".5" are refused. In "1.2.3" the second point lands in the fraction and fails
    // the digit check.
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (whole.empty() || (point != std::string::npos && fraction.empty())) return std::nullopt;
    for (char c : whole + fraction)
        if (c < '0' || c > '9') return std::nullopt;
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // Trailing zeros are already gone here, so "1.0000000000" passes although ten decimals were
    // typed. Nine plus nine digits make at most 18, which fits a 64-bit integer, so the conversion
    // below cannot overflow.
    if (whole.size() > 9 || fraction.size() > 9) return std::nullopt;
    ClockStep step;
    // Joins the digits into one integer and scales UnitsPerMs by ten for each kept decimal, which
    // avoids rounding. "12.50" becomes "12" and "5", so Units is 125 and UnitsPerMs is multiplied
    // by ten once.
    step.Units = std::stoll(whole + fraction);
    for (size_t i = 0; i < fraction.size(); ++i) step.UnitsPerMs *= 10;
    return step;
}

// Matches the exact lower-case words. An empty result leaves the message to the caller, which
// knows the option's name.
std::optional<MouseButton> ParseButton(const std::string& text) {
    if (text == "left") return MouseButton::Left;
    if (text == "right") return MouseButton::Right;
    if (text == "middle") return MouseButton::Middle;
    return std::nullopt;
}

// A cursor that moves forward over the arguments. It keeps a reference to the vector, and the
// strings it returns are references into it, so the vector must outlive the Reader and stay
// unchanged meanwhile.
class Reader {
  public:
    explicit Reader(const std::vector<std::string>& args) : args_(args) {}
    bool Done() const { return next_ >= args_.size(); }
    // Does not check for the end, so Done() must be false before the call.
    const std::string& Next() { return args_[next_++]; }
    // Looks at the next argument without consuming it. This is how --drag finds the end of its
    // list of points, since an option name or a file name is not an integer.
    bool NextIsNumber() const { return !Done() && ParseInteger(args_[next_]).has_value(); }

    // Takes the next argument whatever it looks like, so "--dump --strict" makes "--strict" the
    // file name. That also lets values begin with a minus, as in "--place left -5 3".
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
        // The bounds make the cast to int below lossless. They do not test whether the point lies
        // on the field view.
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

// These four kinds share one rule for file endings in ParseCommandLine; View and Plot have rules
// of their own there.
bool IsPicture(OutputKind kind) {
    return kind == OutputKind::Field || kind == OutputKind::Background ||
           kind == OutputKind::Graph || kind == OutputKind::Brain;
}

// Lowers the ASCII letters of its own copy of the text, so "A.PNG" matches ".png"; the ending must
// be passed in lower case. The text has to be longer than the ending, so a bare ".png" is refused
// as a name.
bool EndsWith(std::string text, const std::string& ending) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text.size() > ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// An empty result means "not an output" and is no error: ParseCommandLine then tries the remaining
// groups of options. A new output needs a row here, and a rule there if its file ending matters.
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
        {"--plot", OutputKind::Plot},
    };
    for (const auto& [name, kind] : kOutputs)
        if (option == name) return kind;
    return std::nullopt;
}

// Builds one action and consumes its values. It comes last in the chain of ParseCommandLine,
// because its final branch treats every name it does not know as an error.
Action ParseAction(const std::string& option, Reader& in) {
    Action a{};
    if (option == "--preset") {
        a.Kind = ActionKind::Preset;
        const std::string& name = in.Value(option);
        // Stores the button's name instead of the preset's, so the action names a control to
        // click. An empty result means the preset is unknown.
        a.Name = PresetButton(name);
        if (a.Name.empty()) throw UsageError("--preset: unknown preset '" + name + "'");
    } else if (option == "--set") {
        a.Kind = ActionKind::Set;
        const std::string& assignment = in.Value(option);
        // Only the first '=' separates, so the value may contain more of them, and it may be
        // empty: "eGreenAdd=" sets an empty text. "=5" has no control name and is refused. Whether
        // the control exists is not checked here.
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos || equals == 0)
            throw UsageError("--set: expected CONTROL=VALUE, got '" + assignment + "'");
        a.Name = assignment.substr(0, equals);
        a.Value = assignment.substr(equals + 1);
    } else if (option == "--seed") {
        // Becomes an ordinary Set action. The text is passed on as typed, without a number check
        // here, so it is treated just like --set eRandomSeed=N.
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
        // X is read in a statement of its own. C++ leaves the order of evaluating function
        // arguments open, so two reads inside one call could swap X and Y.
        const int x = in.Coordinate(option);
        a.Points.emplace_back(x, in.Coordinate(option));
    } else if (option == "--drag") {
        a.Kind = ActionKind::Drag;
        a.Button = in.Button(option);
        // Each round takes a pair. With "--drag left 1 2 3" the second round reads 3 as X and then
        // finds no Y, so an odd count ends in an error instead of a dropped number. A single point
        // is accepted.
        while (in.NextIsNumber()) {
            const int x = in.Coordinate(option);
            a.Points.emplace_back(x, in.Coordinate(option));
        }
        if (a.Points.empty()) throw UsageError("--drag needs at least one point X Y");
    } else if (option == "--bg") {
        a.Kind = ActionKind::Background;
        a.Name = in.Value(option);
        if (a.Name.empty()) throw UsageError("--bg needs a file name");
    } else if (option == "--replay") {
        a.Kind = ActionKind::Replay;
        a.Name = in.Value(option);
        if (a.Name.empty()) throw UsageError("--replay needs a journal file");
    } else if (option == "--run") {
        a.Kind = ActionKind::Run;
        a.Frames = in.Integer(option);
        // Zero frames is a valid request; only negative counts are refused.
        if (a.Frames < 0) throw UsageError("--run: the number of frames must not be negative");
    } else if (option == "--save-world" || option == "--load-world") {
        a.Kind = option == "--save-world" ? ActionKind::SaveWorld : ActionKind::LoadWorld;
        a.Name = in.Value(option);
        if (a.Name.empty()) throw UsageError(option + " needs a file name");
    } else {
        throw UsageError("unknown option '" + option + "' (see --help)");
    }
    return a;
}

// --video, --video-every and --video-scale; true when the option was one of them.
bool ParseVideoOption(const std::string& option, Reader& in, CommandLine& cl,
                      std::optional<int64_t>& every, std::optional<int64_t>& scale) {
    if (option == "--video") {
        if (cl.Video) throw UsageError("--video given twice");
        // The ending is checked while parsing, so a wrong name is reported before any frame is
        // run.
        const std::string& path = in.Value(option);
        if (!EndsWith(path, ".mp4") && !EndsWith(path, ".webm"))
            throw UsageError("--video: '" + path + "' must end in .mp4 or .webm");
        cl.Video = VideoOutput{path};
    } else if (option == "--video-every" || option == "--video-scale") {
        // Binds to the variable of the option at hand, so both options share the checks for
        // repetition and range. The results stay outside cl because --video, which creates
        // cl.Video, may come later on the line.
        std::optional<int64_t>& value = option == "--video-every" ? every : scale;
        if (value) throw UsageError(option + " given twice");
        value = in.Integer(option);
        // With INT64_MAX as the limit the upper test can never fail for --video-every, so only
        // values below 1 are refused there. The scale must lie between 1 and 8.
        const int64_t most = option == "--video-every" ? INT64_MAX : 8;
        if (*value < 1 || *value > most)
            throw UsageError(option + ": " + std::to_string(*value) + " is not from 1 to " +
                             (most == 8 ? "8" : "any larger number"));
    } else {
        return false;
    }
    return true;
}

}  // namespace

const char* UsageText() {
    return kUsage;
}

const char* ShortUsageText() {
    return kShortUsage;
}

// Matches exactly, including case: "boot" gives "bPresetBoot", while "Boot" gives an empty string,
// the sign for an unknown preset. "грядки" and "bars" lead to the same button.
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
    // Held back until the whole line is read, then copied into cl.Video. Being optional, they also
    // show whether the option was given at all, which the check for repeats needs.
    std::optional<int64_t> videoEvery, videoScale;
    while (!in.Done()) {
        const std::string option = in.Next();
        if (option == "--help" || option == "-h") {
            // Parsing goes on after this flag, so a mistake later on the line still throws even
            // when help was asked for. Repeating such a flag has no further effect.
            cl.Help = true;
        } else if (option == "--version") {
            cl.Version = true;
        } else if (option == "--list-controls") {
            cl.ListControls = true;
        } else if (option == "--strict") {
            cl.Strict = true;
        } else if (option == "--progress") {
            cl.Progress = true;
        } else if (option == "--workdir") {
            if (workDirGiven) throw UsageError("--workdir given twice");
            // A separate flag records that the option was seen, since the folder text alone is not
            // used to tell a given value from the default.
            workDirGiven = true;
            cl.WorkDir = in.Value(option);
            if (cl.WorkDir.empty()) throw UsageError("--workdir needs a folder");
        } else if (option == "--threads") {
            if (cl.Threads) throw UsageError("--threads given twice");
            const std::string& text = in.Value(option);
            // Text that is no number, a value below 1 and one above kMaxThreads all get the same
            // message, which quotes the text as typed.
            const std::optional<int64_t> n = ParseInteger(text);
            if (!n || *n < 1 || *n > kMaxThreads)
                throw UsageError("--threads: '" + text + "' is not a whole number from 1 to " +
                                 std::to_string(kMaxThreads));
            cl.Threads = int(*n);
        } else if (option == "--clock-ms-per-frame") {
            if (cl.ClockPerFrame) throw UsageError("--clock-ms-per-frame given twice");
            const std::string& text = in.Value(option);
            // Stored before it is checked. That is harmless because the throw below abandons the
            // whole result.
            cl.ClockPerFrame = ParseMilliseconds(text);
            if (!cl.ClockPerFrame)
                throw UsageError("--clock-ms-per-frame: '" + text +
                                 "' is not a decimal number of milliseconds (e.g. 50 or 12.5, "
                                 "at most 9 digits before and after the point)");
        } else if (auto kind = OutputOption(option)) {
            // Pictures, the view and the plot are checked for an ending they support, while the
            // dump, records, gene and stats files may have any name that is not empty.
            const std::string& path = in.Value(option);
            if (path.empty()) throw UsageError(option + " needs a file name");
            if (IsPicture(*kind) && !EndsWith(path, ".raw") && !EndsWith(path, ".png") &&
                !EndsWith(path, ".bmp"))
                throw UsageError(option + ": '" + path + "' must end in .raw, .png or .bmp");
            if (*kind == OutputKind::View && !EndsWith(path, ".png"))
                throw UsageError("--view: '" + path + "' must end in .png");
            if (*kind == OutputKind::Plot && !EndsWith(path, ".png") && !EndsWith(path, ".svg"))
                throw UsageError("--plot: '" + path + "' must end in .png or .svg");
            // The same output may be given several times, for example --field a.png --field a.raw;
            // each one gets its own entry.
            cl.Outputs.push_back({*kind, path});
        } else if (ParseVideoOption(option, in, cl, videoEvery, videoScale)) {
        } else {
            // Actions are performed in the order of this list. With --replay first, the size is 1
            // and other actions may follow it; a second --replay is refused because the list is no
            // longer empty.
            cl.Actions.push_back(ParseAction(option, in));
            // A journal brings its own start state, so nothing may come before it.
            if (cl.Actions.back().Kind == ActionKind::Replay && cl.Actions.size() > 1)
                throw UsageError("--replay must be the first action");
        }
    }
    // Checked only after the loop, because "--video-every 5 --video a.mp4" is a valid order. If
    // both options lack --video, the message names --video-every.
    if ((videoEvery || videoScale) && !cl.Video)
        throw UsageError(std::string(videoEvery ? "--video-every" : "--video-scale") +
                         " needs --video FILE");
    if (cl.Video) {
        // Without the options every displayed frame is kept at its own size. The cast of the scale
        // loses nothing, since ParseVideoOption has limited it to 1 to 8.
        cl.Video->Every = videoEvery.value_or(1);
        cl.Video->Scale = int(videoScale.value_or(1));
    }
    return cl;
}

}  // namespace ambrel::sim
