#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/MouseButton.h"

namespace ambrel {

class ControlModel;
struct World;

// Where in the history an input was handled. Idle inputs come from the event
// loop between runs, in their order; the others were dispatched at a pump
// point, named by the serial number of that pump since the window's creation
// (which alone fixes the place) and, for people and for checking, the frame
// and the kind of pump.
enum class PumpKind { Turn, Graph, Reset };

struct InputPlace {
    bool Idle = true;
    int64_t Order = 0;  // idle inputs: 0, 1, 2, ...
    int64_t Pump = 0;   // pumped inputs: the pump's serial, from 1
    int64_t Frame = 0;  // Iteration at the pump
    PumpKind At = PumpKind::Turn;
    int32_t Turn = 0;  // turn pumps: the turn count of the frame (11, 22, ...)
};

enum class InputKind {
    Text,       // an edit's text
    Check,      // a check box
    Choose,     // a drop-down list item
    Position,   // a trackbar
    Click,      // a button, a preset or the graph pbStat
    MouseDown,  // on the field view pb
    MouseMove,
    MouseUp,
    DnaMouseDown,  // on the best-gene view pbBestDna
    OpenPicture,   // the open-picture dialog's answer
    Tick,          // Timer1
    Paint,         // the window was exposed
    Close,         // the window closes
    End,           // not an input: the recording ends here
};

struct InputEvent {
    InputKind Kind = InputKind::Tick;
    std::string Control{};
    std::string Text{};  // Text: the new text; Choose: the item's text
    bool On = false;     // Check: ticked; OpenPicture: a file was chosen
    int Index = 0;       // Choose: the item; Position: the position
    MouseButton Button = MouseButton::Left;
    int X = 0, Y = 0;
    std::string Path{};                    // OpenPicture: the chosen file
    std::optional<std::string> Content{};  // OpenPicture: its bytes, when it could be read
    InputPlace Place{};
    int Line = 0;  // line of the journal it was read from
};

// What the control model reports: the start of the session and every input
// it handles, before handling it, so that a crash inside a handler still
// leaves the input on record.
class InputObserver {
  public:
    virtual ~InputObserver() = default;
    virtual void SessionStart(const World& world) = 0;
    virtual void Input(const InputEvent& event) = 0;
    // A saved world replaced the session's world: what came before no longer
    // leads to what follows.
    virtual void WorldReplaced() {}
};

// One journal line for an input, and back. Reading fails on anything that is
// not a whole, well-formed event line.
std::string EventLine(const InputEvent& event);
bool ParseEventLine(const std::string& line, InputEvent& event, std::string& error);

std::string Base64Encode(const std::string& bytes);
std::optional<std::string> Base64Decode(const std::string& text);

// Files the session reads by name from its folder: those read at the start,
// kept whole, and the presets' pictures, kept as a size and checksum so that a
// replay can tell whether it reads the same ones.
inline const char* const kStartFiles[] = {"bg.bmp", "Ambrel2.dna"};
inline const char* const kPresetPictures[] = {"europe.bmp", "bars.bmp", "path.bmp", "bars32.bmp"};

struct FileStamp {
    uint64_t Size = 0;
    uint64_t Fnv1a = 0;
};
FileStamp StampOf(const std::string& bytes);

// The start state of a journal. "startup" is the window's creation from the
// files in its folder; other kinds (a saved world) may be added beside it.
struct JournalStart {
    std::string Kind = "startup";
    std::map<std::string, std::optional<std::string>> Files;   // name -> bytes, or absent
    std::map<std::string, std::optional<FileStamp>> Pictures;  // name -> stamp, or absent
};

// Records the session: the start line, then one line per input. Lines are
// kept from the start, so a file begun in mid-session still holds the whole
// session; an open file gets each line at once, flushed.
class SessionJournal : public InputObserver {
  public:
    explicit SessionJournal(ControlModel& model);  // installs itself in the model
    ~SessionJournal() override;                    // ends the file; uninstalls
    SessionJournal(const SessionJournal&) = delete;
    SessionJournal& operator=(const SessionJournal&) = delete;

    // Writes the session so far into path and goes on writing there; ends a
    // file already open first. False with a message when it cannot be written.
    bool StartFile(const std::string& path, std::string& error);
    // Writes the end line and closes the file.
    void StopFile();
    bool Recording() const { return file_ != nullptr; }
    const std::string& FilePath() const { return path_; }
    size_t LineCount() const { return lines_.size(); }

    // Called when the file ends by itself (a write failed, a saved world was
    // opened), with the user's message; the file is closed by then.
    std::function<void(const std::string&)> WriteFailed;

    void SessionStart(const World& world) override;
    void Input(const InputEvent& event) override;
    void WorldReplaced() override;

  private:
    void Add(std::string line);
    bool Write(const std::string& line);

    ControlModel& model_;
    std::vector<std::string> lines_;
    std::FILE* file_ = nullptr;
    std::string path_;
    bool worldReplaced_ = false;  // the session can no longer be replayed from its start
};

// A journal as read back: its start and its inputs, up to the first line that
// is cut short or damaged. Complete is true when the end line was reached.
struct JournalFile {
    JournalStart Start;
    std::vector<InputEvent> Events;
    bool Complete = false;
    std::optional<InputEvent> EndLine;
    std::string Problem;  // why the reading stopped early, or empty
    int Lines = 0;        // lines read, the start line included
};

// False with a message when the file cannot be read or does not begin with a
// journal's start line; a later fault only ends the events early.
bool ReadJournal(const std::string& path, JournalFile& journal, std::string& error);

}  // namespace ambrel
