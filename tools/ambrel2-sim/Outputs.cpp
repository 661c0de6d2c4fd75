/*
 * Turns the state of the world and its control model into output files: a JSON dump, raw creature
 * records, the default gene, pictures and plain text, besides the CSV rows for statistics. Apart
 * from encoded pictures, each output is built completely in memory and then passes through
 * WriteBytes, which replaces the target in one step. Encoded pictures go to the caller's encoder
 * instead. A writer that fails returns false and leaves a message in its error argument.
 */
#include "Outputs.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/SafeFile.h"
#include "world/ParameterTable.h"
#include "world/Store.h"

namespace ambrel::sim {
namespace {

// Floats stay floats, so every stored value is written in its shortest text
// that reads back exactly; objects keep the order in which keys are added.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                  std::int64_t, std::uint64_t, float>;

std::string FloatText(float value) {
    char buf[32];
    // to_chars without a precision gives the shortest text that reads back to the same float and
    // adds no terminating zero, so the string is built from the range up to end.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : "nan";
}

// Every field of Settings under its table key, in the order of the record.
Json SettingsJson(const Settings& s) {
    Json j;
    for (const NumericParameter& p : NumericParameters()) {
        // A table entry points at either a float or an integer member; a null Float selects Int.
        if (p.Float)
            j[p.Key] = s.*p.Float;
        else
            j[p.Key] = s.*p.Int;
    }
    for (const OptionParameter& o : OptionParameters()) j[o.Key] = s.*o.Member;
    return j;
}

Json ControlJson(ControlModel& model, const Control& c) {
    switch (c.Kind) {
        case ControlKind::CheckBox:
            return c.Checked;
        case ControlKind::ComboBox:
            return model.ChosenItem(c.Name);
        case ControlKind::TrackBar:
            return c.Position;
        case ControlKind::Memo:
            return c.Visible;
        // Edits, labels and buttons are all represented by their text.
        default:
            return c.Text;
    }
}

Json CreatureJson(const Creature& c) {
    Json j;
    j["Kind"] = c.Kind;
    j["Dead"] = c.Dead;
    j["Fuel"] = c.Fuel;
    j["Age"] = c.Age;
    j["X"] = c.X;
    j["Y"] = c.Y;
    j["CellX"] = c.CellX;
    j["CellY"] = c.CellY;
    j["Color"] = c.Color;
    j["Carnivory"] = c.Carnivory;
    j["Generation"] = c.Generation;
    return j;
}

Json KindList(World& world, int kind) {
    // Starting from an explicit array makes a kind without creatures come out as [] rather than
    // null.
    Json list = Json::array();
    ForEachCreature(world, kind, [&](CreatureId id) { list.push_back(CreatureJson(world[id])); });
    return list;
}

// Expresses the best creature as its zero-based position in the blue list, found by following Next
// from the head: the third creature gives 2. The result is JSON null when there is no best or when
// the walk does not meet it.
Json BestPosition(World& world) {
    if (world.Best == kNoCreature) return nullptr;
    int64_t position = 0;
    for (CreatureId id = world.KindStats[kKindBlue].Head; id != kNoCreature; id = world[id].Next) {
        if (id == world.Best) return position;
        ++position;
    }
    return nullptr;
}

// JSON has no number for infinity or NaN; a float that is not finite becomes
// the string "inf", "-inf" or "nan" so that every value still reads back.
void QuoteNonFinite(Json& j) {
    // Iterating an object visits its values, so the recursion reaches floats at every depth of the
    // dump.
    if (j.is_structured()) {
        for (Json& element : j) QuoteNonFinite(element);
        return;
    }
    if (!j.is_number_float()) return;
    const float value = j.get<float>();
    if (std::isnan(value))
        j = "nan";
    else if (std::isinf(value))
        j = value > 0 ? "inf" : "-inf";
}

Json DumpJson(ControlModel& model) {
    World& w = model.Engine();
    Json j;
    j["Iteration"] = w.Iteration;
    // Written as a signed 32-bit number: a seed of 0xFFFFFFFF appears as -1.
    j["Seed"] = static_cast<int32_t>(w.Rand.Seed);
    j["LiveCount"] = w.LiveCount;
    j["BlueCount"] = w.BlueCount;
    j["BlueTotal"] = w.BlueTotal;
    j["BestFF"] = w.BestFF;
    j["BestLost"] = w.BestLost;
    j["Best"] = BestPosition(w);
    j["GenVersion"] = w.GenVersion;
    j["MaxAgeSeen"] = w.MaxAgeSeen;
    j["MaxFuelSeen"] = w.MaxFuelSeen;
    j["BlueMassPeak"] = w.BlueMassPeak;
    j["StatX"] = w.StatX;
    j["VScale"] = w.VScale;
    j["FrameSkip"] = w.FrameSkip;
    j["TimerTicks"] = w.TimerTicks;
    j["WanderX"] = w.WanderX;
    j["WanderY"] = w.WanderY;
    j["FieldMask"] = w.Params.FieldMask;
    j["RunState"] = model.Get("bStartStop").Text;
    j["KindStats"] = Json::array();
    // Each inner list of name and value pairs becomes an object, so the array holds one object per
    // kind, in index order.
    for (const KindStatsRecord& k : w.KindStats)
        j["KindStats"].push_back(
            {{"FuelSum", k.FuelSum}, {"CarnivoreFuelSum", k.CarnivoreFuelSum}});
    j["Settings"] = SettingsJson(w.Params);
    Json controls;
    for (const std::string& name : model.Names())
        controls[name] = ControlJson(model, model.Get(name));
    j["Controls"] = controls;
    Json enabled;
    for (const char* name : {"cbMemOn", "cbMemSteps", "cbWidth", "bOpenBg"})
        enabled[name] = model.Get(name).Enabled;
    j["ControlsEnabled"] = enabled;
    j["Greens"] = KindList(w, kKindGreen);
    j["Blues"] = KindList(w, kKindBlue);
    j["Messages"] = model.MessagesShown;
    // Has to come after the last value is added and before the text is made, because the library
    // would write a non-finite float as null.
    QuoteNonFinite(j);
    return j;
}

// Written to a temporary and linked over the target only when complete, so
// a full disk or a file-size limit never leaves a half-written output.
bool WriteBytes(const void* data, size_t size, const std::string& path, std::string& error) {
    RemoveStaleTemporaries(path);
    // A nonzero result is the error code that FileErrorText turns into words; zero means the file
    // is in place.
    if (const int code = WriteFileAtomically(path, data, size)) {
        error = "cannot write '" + path + "': " + FileErrorText(code);
        return false;
    }
    return true;
}

}  // namespace

bool EndsWithRaw(const std::string& path) {
    // Shorter paths cannot match, and substr below would be given a wrapped-around start for them.
    if (path.size() < 4) return false;
    std::string ending = path.substr(path.size() - 4);
    // Only ASCII capitals are folded, independent of the locale, so "A.RAW" matches too.
    for (char& c : ending)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ending == ".raw";
}

// The column names must stay in step with the order in which StatsRow appends its values; change
// both together.
const char* StatsHeader() {
    return "Iteration,GreenCount,BlueCount,GreenFuelSum,BlueFuelSum,GreenCarnivoreFuelSum,"
           "BlueCarnivoreFuelSum,BestFF,MutationValue,FrameSkip\n";
}

std::string StatsRow(World& world) {
    int64_t greens = 0;
    // Greens are counted by visiting each one, while the blue count is read from the world's own
    // counter.
    ForEachCreature(world, kKindGreen, [&](CreatureId) { ++greens; });
    std::string row = std::to_string(world.Iteration) + "," + std::to_string(greens) + "," +
                      std::to_string(world.BlueCount);
    // Index 0 fills the Green columns and index 1 the Blue ones, as the header names them.
    for (int kind = 0; kind < 2; ++kind) row += "," + FloatText(world.KindStats[kind].FuelSum);
    for (int kind = 0; kind < 2; ++kind)
        row += "," + FloatText(world.KindStats[kind].CarnivoreFuelSum);
    row += "," + FloatText(world.BestFF) + "," + FloatText(world.Params.MutationValue) + "," +
           std::to_string(world.FrameSkip) + "\n";
    return row;
}

// Invalid UTF-8 is replaced during serialization; with the library's default handler, dump would
// throw on such a text and no file would be written.
bool WriteDump(ControlModel& model, const std::string& path, std::string& error) {
    // Texts come from the command line and file names, which need not be UTF-8.
    return WriteText(DumpJson(model).dump(2, ' ', false, Json::error_handler_t::replace) + "\n",
                     path, error);
}

bool WriteRecords(World& world, const std::string& path, std::string& error) {
    std::vector<unsigned char> bytes;
    bytes.reserve(size_t(world.LiveCount) * kCreatureBytes);
    for (int kind = 0; kind < 2; ++kind) {
        ForEachCreature(world, kind, [&](CreatureId id) {
            Creature record = world[id];
            // Next is a link within this world's list, so it is cleared in the output. The record
            // is a copy, which leaves the live list intact.
            record.Next = 0;
            const auto* p = reinterpret_cast<const unsigned char*>(&record);
            // The bytes are the record's memory layout as it stands, so a change to Creature's
            // fields changes this file format as well.
            bytes.insert(bytes.end(), p, p + kCreatureBytes);
        });
    }
    return WriteBytes(bytes.data(), bytes.size(), path, error);
}

bool WriteDefaultGene(const World& world, const std::string& path, std::string& error) {
    return WriteBytes(world.DefaultGene.get(), kCreatureBytes, path, error);
}

bool WritePicture(const Picture& picture, const std::string& path, ImageWriter* encoder,
                  std::string& error) {
    // The path's ending alone decides the format; the encoder is needed only when it is not .raw,
    // and may be null otherwise.
    if (!EndsWithRaw(path)) {
        if (!encoder) {
            error = "cannot write '" + path + "': this build writes pictures only as .raw";
            return false;
        }
        // The encoder writes the file itself and bypasses WriteBytes, so the cleanup is done here.
        RemoveStaleTemporaries(path);
        return encoder->Write(path, picture, error);
    }
    std::vector<unsigned char> bytes;
    // The cast comes first so that the whole product is computed in size_t rather than int.
    bytes.reserve(size_t(picture.Width()) * picture.Height() * 4);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t word = picture.At(x, y);
            // Low byte first whatever the machine's byte order: 0x11223344 is stored as 44 33 22
            // 11. Rows follow from y = 0 without a header, so the reader must know the picture's
            // size.
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(word >> shift));
        }
    return WriteBytes(bytes.data(), bytes.size(), path, error);
}

bool WriteText(const std::string& text, const std::string& path, std::string& error) {
    return WriteBytes(text.data(), text.size(), path, error);
}

}  // namespace ambrel::sim
