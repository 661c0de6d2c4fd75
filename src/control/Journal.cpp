/*
 * Records a session's inputs as lines of JSON and reads such lines back. A SessionJournal makes
 * itself the model's observer, keeps a start line and then one line per input in memory, and
 * copies them to a file while one is open. The start line holds what the session found on disk, so
 * SessionStart has to run before the first input. ReadJournal goes the other way through
 * ParseStart and ParseEventLine, which must accept exactly the fields that StartJson and EventLine
 * write. A file closed in order finishes with an end line, which tells a complete journal from one
 * that broke off.
 */
#include "control/Journal.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "control/ControlModel.h"
#include "environment/PictureLookup.h"
#include "persistence/GeneFile.h"
#include "world/World.h"

namespace ambrel {
namespace {

using Json = nlohmann::ordered_json;

// Compared for equality on reading, so raising it makes every journal written before unreadable to
// this program.
constexpr int kFormat = 1;

// Used in both directions, and the names are part of the file format. A kind without a row would
// be written as "?", which KindNamed does not know, so ReadJournal would stop at that line.
const std::pair<InputKind, const char*> kKindNames[] = {
    {InputKind::Text, "text"},
    {InputKind::Check, "check"},
    {InputKind::Choose, "choose"},
    {InputKind::Position, "position"},
    {InputKind::Click, "click"},
    {InputKind::MouseDown, "mouse_down"},
    {InputKind::MouseMove, "mouse_move"},
    {InputKind::MouseUp, "mouse_up"},
    {InputKind::DnaMouseDown, "dna_mouse_down"},
    {InputKind::OpenPicture, "open_picture"},
    {InputKind::Tick, "tick"},
    {InputKind::Paint, "paint"},
    {InputKind::Close, "close"},
    {InputKind::End, "end"},
};

const char* KindName(InputKind kind) {
    for (const auto& [k, name] : kKindNames)
        if (k == kind) return name;
    return "?";
}

std::optional<InputKind> KindNamed(const std::string& name) {
    for (const auto& [k, n] : kKindNames)
        if (name == n) return k;
    return std::nullopt;
}

// Whatever is neither Left nor Right is written as "middle"; ButtonNamed accepts just these three
// words.
const char* ButtonName(MouseButton b) {
    return b == MouseButton::Left ? "left" : b == MouseButton::Right ? "right" : "middle";
}

std::optional<MouseButton> ButtonNamed(const std::string& name) {
    if (name == "left") return MouseButton::Left;
    if (name == "right") return MouseButton::Right;
    if (name == "middle") return MouseButton::Middle;
    return std::nullopt;
}

const char* PumpKindName(PumpKind k) {
    return k == PumpKind::Turn ? "turn" : k == PumpKind::Graph ? "graph" : "reset";
}

std::optional<PumpKind> PumpKindNamed(const std::string& name) {
    if (name == "turn") return PumpKind::Turn;
    if (name == "graph") return PumpKind::Graph;
    if (name == "reset") return PumpKind::Reset;
    return std::nullopt;
}

// Gives nullopt when the file cannot be opened or read, but an empty string for an empty file. The
// start line keeps the two apart as null and "".
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return std::nullopt;
    return bytes;
}

// An idle place is one number, a pump place several fields. ParseEventLine tells them apart by the
// presence of the key "idle", so a pump place must not carry it.
void PutPlace(Json& j, const InputPlace& p) {
    if (p.Idle) {
        j["idle"] = p.Order;
        return;
    }
    j["pump"] = p.Pump;
    j["frame"] = p.Frame;
    j["at"] = PumpKindName(p.At);
    if (p.At == PumpKind::Turn) j["turn"] = p.Turn;
}

// Texts are kept byte for byte: an edit may hold bytes that are not UTF-8.
Json TextValue(const std::string& text) {
    // The trial dump is the UTF-8 check: it throws type_error on invalid bytes. Without it the
    // same exception would leave EventLine and the input would go unrecorded.
    try {
        (void)Json(text).dump();
        return text;
    } catch (const Json::type_error&) {
        // The object form cannot be mistaken for a plain text that happens to look like Base64,
        // because plain texts are JSON strings.
        return Json{{"base64", Base64Encode(text)}};
    }
}

// Accepts both forms that TextValue writes. When it returns false, text is unchanged.
bool TextFrom(const Json& j, std::string& text) {
    if (j.is_string()) {
        text = j.get<std::string>();
        return true;
    }
    if (j.is_object() && j.contains("base64") && j["base64"].is_string()) {
        auto bytes = Base64Decode(j["base64"].get<std::string>());
        if (!bytes) return false;
        text = *bytes;
        return true;
    }
    return false;
}

Json StartJson(const JournalStart& start) {
    Json j;
    j["ev"] = "start";
    j["journal"] = "ambrel2";
    j["format"] = kFormat;
    j["start"] = start.Kind;
    Json files = Json::object();
    // A null entry says that the file was absent or unreadable at the start, which differs from
    // leaving its name out.
    for (const auto& [name, bytes] : start.Files)
        files[name] = bytes ? Json(Base64Encode(*bytes)) : Json(nullptr);
    j["files"] = files;
    Json pictures = Json::object();
    for (const auto& [name, stamp] : start.Pictures) {
        if (!stamp) {
            pictures[name] = nullptr;
            continue;
        }
        // Sixteen hex digits and the terminating zero. As a string the 64-bit value stays exact
        // even in JSON readers that hold numbers as doubles.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(stamp->Fnv1a));
        pictures[name] = Json{{"bytes", stamp->Size}, {"fnv1a", hex}};
    }
    j["pictures"] = pictures;
    return j;
}

// On failure error holds the rest of a sentence whose subject, the journal, the caller has to
// supply. By then start may already be partly filled, so it is of use only after true.
bool ParseStart(const std::string& line, JournalStart& start, std::string& error) {
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception.
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("ev", "") != "start" ||
        j.value("journal", "") != "ambrel2") {
        error = "is not a session journal (its first line is not a start line)";
        return false;
    }
    // j is not const, so asking for a missing key inserts null instead of failing. A start line
    // without a format is therefore refused here as format null, and missing files or pictures
    // fail their object test below.
    if (!j["format"].is_number_integer() || j["format"].get<int>() != kFormat) {
        error = "has journal format " + j["format"].dump() + "; this program reads format " +
                std::to_string(kFormat);
        return false;
    }
    start.Kind = j.value("start", "");
    if (start.Kind != "startup") {
        error = "starts from '" + start.Kind + "', which this program cannot restore";
        return false;
    }
    if (!j["files"].is_object() || !j["pictures"].is_object()) {
        error = "has a start line without its files";
        return false;
    }
    // Only names a session reads: a replay writes these files into its folder.
    auto known = [](const std::string& name, const auto& names) {
        for (const char* n : names)
            if (name == n) return true;
        return false;
    };
    for (const auto& [name, value] : j["files"].items()) {
        if (!known(name, kStartFiles)) {
            error = "names a start file '" + name + "' that no session reads";
            return false;
        }
        if (value.is_null()) {
            start.Files[name] = std::nullopt;
            continue;
        }
        // A value that is not a string ends up as nullopt too, so one test covers a wrong type and
        // bad Base64. The string "" is valid and stands for an empty file.
        auto bytes = value.is_string() ? Base64Decode(value.get<std::string>()) : std::nullopt;
        if (!bytes) {
            error = "has a damaged start file '" + name + "'";
            return false;
        }
        start.Files[name] = *bytes;
    }
    for (const auto& [name, value] : j["pictures"].items()) {
        if (!known(name, kPresetPictures)) {
            error = "names a picture '" + name + "' that no preset reads";
            return false;
        }
        if (value.is_null()) {
            start.Pictures[name] = std::nullopt;
            continue;
        }
        FileStamp stamp;
        // The object test has to come first, since indexing a number or a string by key throws.
        if (!value.is_object() || !value["bytes"].is_number_unsigned() ||
            !value["fnv1a"].is_string()) {
            error = "has a damaged entry for the picture '" + name + "'";
            return false;
        }
        stamp.Size = value["bytes"].get<uint64_t>();
        const std::string hex = value["fnv1a"].get<std::string>();
        const auto [end, ec] =
            std::from_chars(hex.data(), hex.data() + hex.size(), stamp.Fnv1a, 16);
        // The whole text must be used up: "12g" stops at the g and "0x1" at the x, and both are
        // refused. More than 64 bits are reported through ec.
        if (ec != std::errc() || end != hex.data() + hex.size() || hex.empty()) {
            error = "has a damaged entry for the picture '" + name + "'";
            return false;
        }
        start.Pictures[name] = stamp;
    }
    return true;
}

}  // namespace

// Base64, RFC 4648, with padding.

std::string Base64Encode(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Three bytes make four digits of six bits each. The uint8_t casts matter where char is
    // signed: a byte such as 0xFF would otherwise widen to a negative value and flood the bits of
    // its neighbours.
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 |
                           uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        // One or two bytes are left and the missing ones count as zero. For "M" (77) v is 77 <<
        // 16, the digits are 19 and 16, and the result is "TQ=="; "Ma" gives "TWE=".
        const bool two = i + 1 < bytes.size();
        const uint32_t v =
            uint32_t(uint8_t(bytes[i])) << 16 | (two ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict: a line break, a blank or a missing '=' gives nullopt. An empty text decodes to an empty
// string.
std::optional<std::string> Base64Decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is counted in the last group only. An '=' in an earlier group has no digit value
        // and is refused in the loop below.
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // A single '=' must be the fourth character. This catches "TQ=x", where the third is '='
        // and the fourth is not.
        if (pad == 1 && text[i + 2] == '=') return std::nullopt;
        uint32_t v = 0;
        for (int k = 0; k < 4 - pad; ++k) {
            const int d = value(text[i + k]);
            if (d < 0) return std::nullopt;
            v = v << 6 | uint32_t(d);
        }
        // Moves the digits read to where a full group would have them. "TQ==" gives 19 << 6 | 16 =
        // 1232, and 1232 << 12 equals 77 << 16, so the top byte is "M" again.
        v <<= 6 * pad;
        out += char(v >> 16);
        if (pad < 2) out += char((v >> 8) & 0xFF);
        if (pad < 1) out += char(v & 0xFF);
    }
    return out;
}

FileStamp StampOf(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    // Taking each byte as unsigned char keeps the stamp the same whether char is signed or not,
    // and the unsigned product wraps at 64 bits by definition.
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    return {bytes.size(), h};
}

// Event lines.

std::string EventLine(const InputEvent& e) {
    // The fields put here for a kind are the ones ParseEventLine demands for it, so a change to
    // one switch needs the same change in the other.
    Json j;
    j["ev"] = KindName(e.Kind);
    switch (e.Kind) {
        case InputKind::Text:
            j["control"] = e.Control;
            j["text"] = TextValue(e.Text);
            break;
        case InputKind::Check:
            j["control"] = e.Control;
            j["on"] = e.On;
            break;
        case InputKind::Choose:
            j["control"] = e.Control;
            j["item"] = e.Index;
            // The item's text is for someone reading the journal; ParseEventLine takes only the
            // index.
            j["text"] = TextValue(e.Text);
            break;
        case InputKind::Position:
            j["control"] = e.Control;
            j["position"] = e.Index;
            break;
        case InputKind::Click:
            j["control"] = e.Control;
            break;
        case InputKind::MouseDown:
        case InputKind::DnaMouseDown:
            j["button"] = ButtonName(e.Button);
            [[fallthrough]];
        case InputKind::MouseMove:
            j["x"] = e.X;
            j["y"] = e.Y;
            break;
        case InputKind::OpenPicture:
            j["chosen"] = e.On;
            // A cancelled dialog is recorded as well, with neither path nor content.
            if (e.On) {
                j["path"] = TextValue(e.Path);
                j["content"] = e.Content ? Json(Base64Encode(*e.Content)) : Json(nullptr);
            }
            break;
        case InputKind::MouseUp:
        case InputKind::Tick:
        case InputKind::Paint:
        case InputKind::Close:
        case InputKind::End:
            break;
    }
    PutPlace(j, e.Place);
    return j.dump();
}

bool ParseEventLine(const std::string& line, InputEvent& e, std::string& error) {
    // Being const, j must not be indexed by a key it lacks, as that is undefined. This is why each
    // lookup below asks contains first.
    const Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "is not a JSON object";
        return false;
    }
    // Clears what an earlier line left behind, so fields that this kind does not use have their
    // defaults.
    e = InputEvent{};
    const auto kind = j.contains("ev") && j["ev"].is_string()
                          ? KindNamed(j["ev"].get<std::string>())
                          : std::nullopt;
    if (!kind) {
        error = "names no known input";
        return false;
    }
    e.Kind = *kind;
    auto str = [&](const char* key, std::string& out) {
        return j.contains(key) && TextFrom(j[key], out);
    };
    // Takes the type to convert to from the target, so one helper serves the coordinates, the item
    // index and the counters of the place.
    auto integer = [&](const char* key, auto& out) {
        if (!j.contains(key) || !j[key].is_number_integer()) return false;
        out = j[key].get<std::remove_reference_t<decltype(out)>>();
        return true;
    };
    auto button = [&] {
        const auto b = j.contains("button") && j["button"].is_string()
                           ? ButtonNamed(j["button"].get<std::string>())
                           : std::nullopt;
        if (b) e.Button = *b;
        return b.has_value();
    };
    auto boolean = [&](const char* key, bool& out) {
        if (!j.contains(key) || !j[key].is_boolean()) return false;
        out = j[key].get<bool>();
        return true;
    };
    bool ok = true;
    switch (e.Kind) {
        case InputKind::Text:
            ok = str("control", e.Control) && str("text", e.Text);
            break;
        case InputKind::Check:
            ok = str("control", e.Control) && boolean("on", e.On);
            break;
        case InputKind::Choose:
            ok = str("control", e.Control) && integer("item", e.Index);
            break;
        case InputKind::Position:
            ok = str("control", e.Control) && integer("position", e.Index);
            break;
        case InputKind::Click:
            ok = str("control", e.Control);
            break;
        case InputKind::MouseDown:
        case InputKind::DnaMouseDown:
            ok = button() && integer("x", e.X) && integer("y", e.Y);
            break;
        case InputKind::MouseMove:
            ok = integer("x", e.X) && integer("y", e.Y);
            break;
        case InputKind::OpenPicture:
            ok = boolean("chosen", e.On);
            if (ok && e.On) {
                // The key itself is required. Null means that the picture could not be read when
                // it was chosen, and leaves Content empty; any other value must be valid Base64 or
                // the line is refused.
                ok = str("path", e.Path) && j.contains("content");
                if (ok && !j["content"].is_null()) {
                    e.Content = j["content"].is_string()
                                    ? Base64Decode(j["content"].get<std::string>())
                                    : std::nullopt;
                    ok = e.Content.has_value();
                }
            }
            break;
        // The remaining kinds carry nothing but their place.
        default:
            break;
    }
    if (!ok) {
        error = "lacks a field of its '" + std::string(KindName(e.Kind)) + "' input";
        return false;
    }
    InputPlace& p = e.Place;
    if (j.contains("idle")) {
        p.Idle = true;
        ok = integer("idle", p.Order);
    } else {
        p.Idle = false;
        std::string at;
        ok = integer("pump", p.Pump) && integer("frame", p.Frame) && str("at", at);
        // The name is looked up only if the earlier fields were read, and an unknown name fails
        // the line. The turn is then demanded for turn pumps alone, matching PutPlace.
        const auto kindAt = ok ? PumpKindNamed(at) : std::nullopt;
        ok = kindAt.has_value();
        if (ok) p.At = *kindAt;
        if (ok && p.At == PumpKind::Turn) ok = integer("turn", p.Turn);
    }
    if (!ok) {
        error = "has no place in the history (idle, or pump and frame)";
        return false;
    }
    return true;
}

// Recording.

namespace {
const char* const kJournalStoppedByWorldText =
    "Запись журнала сеанса остановлена: открыт сохранённый мир. Журнал до этого места "
    "сохранён и воспроизводится.";
const char* const kJournalAfterWorldText =
    "В этом сеансе открыт сохранённый мир, а журнал воспроизводит сеанс с запуска "
    "программы. Чтобы записать журнал, запустите программу заново.";
}  // namespace

// The model is held by reference and used again in the destructor, so it must outlive the journal.
// An observer set before is replaced, not called in turn.
SessionJournal::SessionJournal(ControlModel& model) : model_(model) {
    model_.Observer = this;
}

SessionJournal::~SessionJournal() {
    // Goes first because the end line asks the model for its place. The observer is cleared only
    // if it is still this journal, so that a later one stays attached.
    StopFile();
    if (model_.Observer == this) model_.Observer = nullptr;
}

void SessionJournal::SessionStart(const World& world) {
    JournalStart start;
    // The pictures as the window finds them, in the working folder or the
    // installed data folders; the gene file only ever in the working folder.
    auto found = [&](const char* name) {
        // If the picture is found nowhere, the path in the working folder is tried, and a failed
        // read there is recorded as null.
        return FindPicture(world, name).value_or(world.PathOf(name));
    };
    for (const char* name : kStartFiles)
        start.Files[name] =
            ReadWholeFile(name == std::string(kGeneFileName) ? world.PathOf(name) : found(name));
    // Start files go on record in full, but of these pictures only the size and stamp are kept,
    // enough to notice a different picture but not to restore it.
    for (const char* name : kPresetPictures) {
        const auto bytes = ReadWholeFile(found(name));
        start.Pictures[name] = bytes ? std::optional<FileStamp>(StampOf(*bytes)) : std::nullopt;
    }
    // Puts the start line first, where ReadJournal expects it. Inputs recorded before this call
    // are dropped.
    lines_.clear();
    Add(StartJson(start).dump());
}

// A journal replays from the start-up inputs; a world opened from a file is
// not among them, so the journal ends where the file was opened.
void SessionJournal::WorldReplaced() {
    // Set even when no file is open: StartFile checks it, and lines_ would no longer describe a
    // session that can be replayed from its start.
    worldReplaced_ = true;
    if (!Recording()) return;
    StopFile();
    // Nothing has failed here; the hook for write errors also carries this notice.
    if (WriteFailed) WriteFailed(kJournalStoppedByWorldText);
}

void SessionJournal::Input(const InputEvent& event) {
    if (event.Kind == InputKind::OpenPicture && event.On) {
        // The picture itself goes on record: the replay need not find the file.
        InputEvent withContent = event;
        // Read at the moment of the input, because the file may change or vanish later.
        withContent.Content = ReadWholeFile(event.Path);
        Add(EventLine(withContent));
        return;
    }
    Add(EventLine(event));
}

void SessionJournal::Add(std::string line) {
    // Lines are kept in memory for the whole session, whether a file is open or not. StartFile can
    // therefore be called at any time and still write the history from its first line.
    lines_.push_back(std::move(line));
    if (file_) Write(lines_.back());
}

// Needs an open file. Each line is flushed, so a crash of the program costs at most the line being
// written. After a failure the file is closed and file_ is null, while recording in memory goes
// on.
bool SessionJournal::Write(const std::string& line) {
    const bool ok = std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
                    std::fputc('\n', file_) != EOF && std::fflush(file_) == 0;
    if (ok) return true;
    // Built before fclose, which may change errno.
    const std::string message =
        "Cannot write the session journal '" + path_ + "': " + std::strerror(errno);
    std::fclose(file_);
    // Cleared before the hook runs, so that a handler calling StopFile finds no file instead of a
    // closed one.
    file_ = nullptr;
    if (WriteFailed) WriteFailed(message);
    return false;
}

bool SessionJournal::StartFile(const std::string& path, std::string& error) {
    if (worldReplaced_) {
        error = kJournalAfterWorldText;
        return false;
    }
    // Closes a file already being written before the new one is opened, so starting again on the
    // same path first finishes the old journal and then replaces it.
    StopFile();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "Cannot write the session journal '" + path + "': " + std::strerror(errno);
        return false;
    }
    // Set before the loop because Write names this path in its message.
    path_ = path;
    for (const std::string& line : lines_) {
        // Write has already closed the file and called WriteFailed, so a failure here reaches the
        // front end by the hook and the caller by error.
        if (!Write(line)) {
            error = "Cannot write the session journal '" + path + "'";
            return false;
        }
    }
    return true;
}

// The end line goes straight to Write and not through Add, so it never enters lines_. Otherwise a
// file started later would contain it in the middle, and ReadJournal would stop there.
void SessionJournal::StopFile() {
    if (!file_) return;
    InputEvent end;
    end.Kind = InputKind::End;
    end.Place = model_.Place();
    // If this write fails, Write has closed the file itself, and closing it here again would be an
    // error.
    if (Write(EventLine(end))) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// Reading.

bool ReadJournal(const std::string& path, JournalFile& journal, std::string& error) {
    // False means that the file cannot be opened or its start line is unusable. Damage further
    // down still returns true, with Problem set and the events before it kept.
    journal = JournalFile{};
    // Needed for the test below: ParseStart sets error whenever it fails, so an error still empty
    // there means that no first line could be read.
    error.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read: " + std::string(std::strerror(errno));
        return false;
    }
    std::string line;
    if (!std::getline(in, line) || !ParseStart(line, journal.Start, error)) {
        if (error.empty()) error = "is empty";
        return false;
    }
    journal.Lines = 1;
    while (std::getline(in, line)) {
        const int number = journal.Lines + 1;
        // getline reaches the end of the file only when no newline closes the line. This affects
        // just the wording of the problem: a last line without its newline is kept if it parses.
        const bool whole = !in.eof();  // the last line of a crash may lack its newline
        InputEvent e;
        std::string why;
        if (!ParseEventLine(line, e, why)) {
            journal.Problem = "line " + std::to_string(number) +
                              (whole ? " is damaged (it " + why + ")" : " is cut short");
            return true;
        }
        journal.Lines = number;
        e.Line = number;
        if (e.Kind == InputKind::End) {
            // Reading stops here, and whatever follows the end line is ignored. The end line is
            // kept apart from Events because it is no input to replay.
            journal.Complete = true;
            journal.EndLine = e;
            return true;
        }
        journal.Events.push_back(std::move(e));
    }
    // The file ran out without an end line, as after a crash between two lines; Complete has not
    // been set and there is no Problem.
    return true;
}

}  // namespace ambrel
