/*
 * Turns a sweep's definition, its axes of control values plus the actions every run shares, into
 * one ambrel2-sim argument list per run. ParseSeeds and ParseVary read values and axes from option
 * text, and a run's number then picks one combination out of the product of all axes. RunnerArgs
 * weaves that combination into the shared actions, and CheckDefinition tries each resulting list
 * on the runner's own parser. CheckDefinition has to accept a definition before RunValues or
 * RunnerArgs use it, since they rely on axes that hold values. Parse and check failures are
 * reported as SweepError.
 */
#include "Definition.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "CommandLine.h"
#include "control/ControlModel.h"
#include "world/World.h"

namespace ambrel::sweep {
namespace {

// The whole text must be a decimal number of zero or more: empty text, "+3", "-3", "12a" and
// anything beyond 64 bits give nullopt.
std::optional<int64_t> Number(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < 0) return std::nullopt;
    return value;
}

// Empty parts are kept, so "a::b" gives three parts and an empty text gives one empty part; the
// result is never an empty list.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

constexpr int64_t kMaxSeed = 2147483647;  // eRandomSeed holds a 32-bit integer

}  // namespace

int64_t Definition::RunCount() const {
    // Saturates just above the limit, so that no product of axes overflows.
    int64_t count = 1;
    // No axes at all still make one run; an axis without values makes the count 0.
    for (const Axis& axis : Axes)
        count = std::min(count * int64_t(axis.Values.size()), kMaxRuns + 1);
    return count;
}

// Reads the run number as digits whose bases are the axis sizes, the last axis changing fastest.
// With axes of 2 and 3 values, run 4 takes index 4 % 3 = 1 of the last axis, then 4 / 3 = 1 picks
// index 1 of the first. An axis without values would divide by zero here.
std::vector<std::pair<std::string, std::string>> Definition::RunValues(int64_t run) const {
    std::vector<std::pair<std::string, std::string>> values(Axes.size());
    for (size_t i = Axes.size(); i-- > 0;) {
        const int64_t n = int64_t(Axes[i].Values.size());
        values[i] = {Axes[i].Control, Axes[i].Values[size_t(run % n)]};
        run /= n;
    }
    return values;
}

std::vector<std::string> ParseSeeds(const std::string& text) {
    std::vector<std::string> seeds;
    for (const std::string& item : Split(text, ',')) {
        const size_t dash = item.find('-');
        // Without a dash, substr takes the whole item and the range is that one seed. "-5" fails
        // on its empty first half, "1-2-3" on its second half "2-3".
        const auto first = Number(item.substr(0, dash));
        const auto last = dash == std::string::npos ? first : Number(item.substr(dash + 1));
        if (!first || !last || *first > *last || *last > kMaxSeed)
            throw SweepError("--seeds: '" + item +
                             "' is not a seed or a range of seeds like 1-32 (0 to 2147483647)");
        // Checked before the loop below, so that one wide range cannot fill the memory.
        if (*last - *first >= kMaxRuns)
            throw SweepError("--seeds: too many seeds in '" + item + "'");
        for (int64_t seed = *first; seed <= *last; ++seed) seeds.push_back(std::to_string(seed));
    }
    return seeds;
}

// Splits at the first '=', so a value may itself hold '=' but never ':'. Whether the control
// exists is left to CheckDefinition.
Axis ParseVary(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw SweepError("--vary: expected CONTROL=VALUE:VALUE..., got '" + text + "'");
    return {text.substr(0, equals), Split(text.substr(equals + 1), ':')};
}

// Pairs each --bg picture with its name in the run's folder. The running number keeps equal file
// names apart: a/p.png and b/p.png become bg-1-p.png and bg-2-p.png.
std::vector<std::pair<std::string, std::string>> GivenPictures(const Definition& def) {
    std::vector<std::pair<std::string, std::string>> given;
    for (size_t i = 0; i + 1 < def.Actions.size(); ++i) {
        if (def.Actions[i] != "--bg") continue;
        const std::string& source = def.Actions[++i];
        given.emplace_back(source, "bg-" + std::to_string(given.size() + 1) + "-" +
                                       std::filesystem::path(source).filename().string());
    }
    return given;
}

// The axes' settings go in just before the first --run, after any shared action ahead of it, or at
// the end when there is no --run. With one axis S=7, the actions --bg /x/a.png --run 100 become
// --bg bg-1-a.png --set S=7 --run 100.
std::vector<std::string> RunnerArgs(const Definition& def, int64_t run, const std::string& runDir,
                                    int threads) {
    std::vector<std::string> args = {"--workdir", runDir, "--threads", std::to_string(threads)};
    bool placed = false;
    auto placeAxes = [&] {
        for (const auto& [control, value] : def.RunValues(run))
            args.insert(args.end(), {"--set", control + "=" + value});
        placed = true;
    };
    const auto given = GivenPictures(def);
    size_t nextGiven = 0;
    for (size_t i = 0; i < def.Actions.size(); ++i) {
        const std::string& arg = def.Actions[i];
        if (arg == "--run" && !placed) placeAxes();
        // Pictures are met here in the order GivenPictures listed them, so a simple counter pairs
        // each with its copy's name.
        const bool picture = i > 0 && def.Actions[i - 1] == "--bg" && nextGiven < given.size();
        args.push_back(picture ? given[nextGiven++].second : arg);
    }
    if (!placed) placeAxes();
    args.insert(args.end(), {"--stats", runDir + "/stats.csv", "--dump", runDir + "/dump.json"});
    return args;
}

namespace {

// An output option absent from this list escapes the name checks below, so a new one in the runner
// belongs here too.
bool IsOutputOption(const std::string& option) {
    static const char* const kOutputs[] = {"--records", "--default-gene", "--field", "--background",
                                           "--graph",   "--brain",        "--view",  "--plot",
                                           "--video",   "--save-world"};
    for (const char* output : kOutputs)
        if (option == output) return true;
    return false;
}

// A picture is a link to the sweep's one copy: writing over it would change every
// later run. The sweep's own files are no place for an output either.
void CheckOutputNames(const Definition& def, std::vector<std::string> taken) {
    taken.insert(taken.end(), {"Ambrel2.dna", "params.json", "done.json", "stats.csv", "dump.json",
                               "log.txt", ".lock"});
    for (size_t i = 0; i + 1 < def.Actions.size(); ++i) {
        if (!IsOutputOption(def.Actions[i])) continue;
        const std::filesystem::path name = def.Actions[i + 1];
        if (name.is_absolute())
            throw SweepError(def.Actions[i] + ": '" + name.string() +
                             "' would be written by every run; name a file in the run's folder");
        // Normalizing first makes "./stats.csv" and "x/../stats.csv" count as "stats.csv".
        for (const std::string& t : taken)
            if (name.lexically_normal() == t)
                throw SweepError(def.Actions[i] + ": '" + t + "' is taken in the run's folder");
    }
}

}  // namespace

void CheckDefinition(const Definition& def, std::vector<std::string> takenNames) {
    for (const auto& [source, copy] : GivenPictures(def)) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(source, ec))
            throw SweepError("--bg: '" + source + "' is not a picture file");
        takenNames.push_back(copy);
    }
    CheckOutputNames(def, takenNames);
    if (def.RunCount() > kMaxRuns)
        throw SweepError("the sweep has more than " + std::to_string(kMaxRuns) + " runs");
    // This world never runs; its model only answers which controls exist.
    World world;
    ControlModel model(world);
    for (const Axis& axis : def.Axes) {
        if (!model.Has(axis.Control))
            throw SweepError("--vary: unknown control '" + axis.Control + "'");
        if (axis.Values.empty()) throw SweepError("--vary " + axis.Control + ": no values");
        for (const Axis& other : def.Axes)
            if (&other != &axis && other.Control == axis.Control)
                throw SweepError("--vary: " + axis.Control +
                                 " is varied twice (--seeds varies eRandomSeed)");
    }
    // A bad value may occur in some combinations only, so each run's arguments are parsed. The
    // checks above come first: they bound this loop and rule out empty axes.
    for (int64_t run = 0; run < def.RunCount(); ++run) {
        try {
            sim::ParseCommandLine(RunnerArgs(def, run, ".", 1));
        } catch (const sim::UsageError& e) {
            throw SweepError(e.what());
        }
    }
}

nlohmann::ordered_json ToJson(const Definition& def) {
    nlohmann::ordered_json json;
    json["Format"] = 1;
    // Set even without axes, so the key is there for FromJson, which requires it.
    json["Axes"] = nlohmann::ordered_json::array();
    for (const Axis& axis : def.Axes)
        json["Axes"].push_back({{"Control", axis.Control}, {"Values", axis.Values}});
    json["Actions"] = def.Actions;
    // Informational: FromJson ignores it, and RunCount works the number out from the axes again.
    json["Runs"] = def.RunCount();
    return json;
}

// Checks only the format number and the shape of the data; names and values still need
// CheckDefinition. A missing key or wrong type is rethrown as SweepError, while the format error
// passes the catch unchanged.
Definition FromJson(const nlohmann::json& json) {
    try {
        if (json.at("Format").get<int>() != 1) throw SweepError("an unknown sweep format");
        Definition def;
        for (const auto& axis : json.at("Axes"))
            def.Axes.push_back({axis.at("Control").get<std::string>(),
                                axis.at("Values").get<std::vector<std::string>>()});
        def.Actions = json.at("Actions").get<std::vector<std::string>>();
        return def;
    } catch (const nlohmann::json::exception& e) {
        throw SweepError(std::string("a damaged sweep definition: ") + e.what());
    }
}

}  // namespace ambrel::sweep
