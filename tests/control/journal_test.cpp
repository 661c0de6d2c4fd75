/*
 * Checks that session inputs survive being written as journal lines and read back, and that a
 * recorded journal says where in the history each input happened. The first tests need no model:
 * they turn events into lines and back, feed in damaged lines and try Base64 alone. The
 * JournalRecording tests attach a SessionJournal to a real model, send it user actions, end the
 * file and compare what ReadJournal returns. Several of them also cover how a journal ends or is
 * refused, by a world load, a bad first line, a damaged later line or a failed write.
 */
#include "control/Journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "support/FileBytes.h"

namespace ambrel::testing {
namespace {

namespace fs = std::filesystem;

// Sets only the order and relies on a default InputPlace being idle. The pump fields keep their
// defaults, which the round trip compares as well.
InputPlace Idle(int64_t order) {
    InputPlace p;
    p.Order = order;
    return p;
}

// Idle has to be cleared by hand here, since the default is true. Order stays at its default. The
// turn matters for PumpKind::Turn, where a line without it is refused as having no place.
InputPlace AtPump(int64_t serial, int64_t frame, PumpKind at, int32_t turn = 0) {
    InputPlace p;
    p.Idle = false;
    p.Pump = serial;
    p.Frame = frame;
    p.At = at;
    p.Turn = turn;
    return p;
}

// The counter is an int because a char could not reach 256 and the loop would not end. The result
// holds a zero byte, quotes, a newline and bytes that are not valid UTF-8.
std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += char(b);
    return bytes;
}

// Fields an event does not name keep their defaults, and most of these are compared too, so a
// value read into the wrong field shows up.
TEST(JournalLines, EveryInputReadsBackAsWritten) {
    const std::vector<InputEvent> events = {
        {.Kind = InputKind::Text, .Control = "eGreenAdd", .Text = "5,0", .Place = Idle(0)},
        {.Kind = InputKind::Text, .Control = "eKG", .Text = "\xff\"\n", .Place = Idle(1)},
        {.Kind = InputKind::Check,
         .Control = "cbSigm",
         .On = true,
         .Place = AtPump(7, 3, PumpKind::Turn, 22)},
        {.Kind = InputKind::Choose,
         .Control = "cbWidth",
         .Text = "128",
         .Index = 2,
         .Place = AtPump(8, 3, PumpKind::Graph)},
        {.Kind = InputKind::Position,
         .Control = "tbScale",
         .Index = 70,
         .Place = AtPump(9, -1, PumpKind::Reset)},
        {.Kind = InputKind::Click, .Control = "bPreset32mark", .Place = Idle(2)},
        {.Kind = InputKind::MouseDown,
         .Button = MouseButton::Right,
         .X = -4,
         .Y = 600,
         .Place = Idle(3)},
        {.Kind = InputKind::MouseMove, .X = 5, .Y = 6, .Place = Idle(4)},
        {.Kind = InputKind::MouseUp, .Place = Idle(5)},
        {.Kind = InputKind::DnaMouseDown,
         .Button = MouseButton::Middle,
         .X = 30,
         .Y = 20,
         .Place = Idle(6)},
        {.Kind = InputKind::OpenPicture,
         .On = true,
         .Path = "/tmp/a b.bmp",
         .Content = AllBytes(),
         .Place = Idle(7)},
        {.Kind = InputKind::OpenPicture, .On = true, .Path = "gone.bmp", .Place = Idle(8)},
        {.Kind = InputKind::OpenPicture, .On = false, .Place = Idle(9)},
        {.Kind = InputKind::Tick, .Place = AtPump(1234567890123, 99999, PumpKind::Turn, 11)},
        {.Kind = InputKind::Paint, .Place = Idle(10)},
        {.Kind = InputKind::Close, .Place = Idle(11)},
        {.Kind = InputKind::End, .Place = Idle(12)},
    };
    for (const InputEvent& e : events) {
        const std::string line = EventLine(e);
        SCOPED_TRACE(line);
        // A journal holds one event per line, so the newline inside the eKG text must be escaped;
        // written raw, it would split the event in two.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        InputEvent back;
        std::string error;
        ASSERT_TRUE(ParseEventLine(line, back, error)) << error;
        EXPECT_EQ(back.Kind, e.Kind);
        EXPECT_EQ(back.Control, e.Control);
        EXPECT_EQ(back.On, e.On);
        EXPECT_EQ(back.Index, e.Index);
        EXPECT_EQ(back.Path, e.Path);
        EXPECT_EQ(back.Content, e.Content);
        // Only Text events must return their text. The Choose event also carries "128", but just
        // its Index is required to come back.
        if (e.Kind == InputKind::Text) {
            EXPECT_EQ(back.Text, e.Text);
        }
        // A button is compared only for the two kinds that press one; the other kinds are not held
        // to it.
        if (e.Kind == InputKind::MouseDown || e.Kind == InputKind::DnaMouseDown) {
            EXPECT_EQ(back.Button, e.Button);
        }
        EXPECT_EQ(back.X, e.X);
        EXPECT_EQ(back.Y, e.Y);
        // Both halves of the place are compared, so an idle input must come back with default pump
        // fields and a pumped one with the default order.
        EXPECT_EQ(back.Place.Idle, e.Place.Idle);
        EXPECT_EQ(back.Place.Order, e.Place.Order);
        EXPECT_EQ(back.Place.Pump, e.Place.Pump);
        EXPECT_EQ(back.Place.Frame, e.Place.Frame);
        EXPECT_EQ(back.Place.At, e.Place.At);
        EXPECT_EQ(back.Place.Turn, e.Place.Turn);
    }
}

// The cases run from broken JSON through an unknown event and missing or unusable fields to a bad
// place. "thumb" and "@@@@" are present but unreadable, and count as lacking.
TEST(JournalLines, DamagedLinesAreRefused) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"{\"ev\":\"tick\",\"idle\":", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {"{\"ev\":\"fly\",\"idle\":0}", "no known input"},
        {"{\"ev\":\"text\",\"control\":\"eKG\",\"idle\":0}", "lacks a field"},
        {"{\"ev\":\"mouse_down\",\"button\":\"thumb\",\"x\":1,\"y\":1,\"idle\":0}",
         "lacks a field"},
        {"{\"ev\":\"open_picture\",\"chosen\":true,\"path\":\"a\",\"content\":\"@@@@\",\"idle\":0}",
         "lacks a field"},
        {"{\"ev\":\"tick\"}", "no place"},
        {"{\"ev\":\"tick\",\"pump\":3,\"frame\":1,\"at\":\"turn\"}", "no place"},
        {"{\"ev\":\"tick\",\"pump\":3,\"frame\":1,\"at\":\"later\"}", "no place"},
    };
    for (const auto& c : cases) {
        InputEvent e;
        std::string error;
        // A refusal must also give its reason; a part of the message is enough to match.
        EXPECT_FALSE(ParseEventLine(c.line, e, error)) << c.line;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.line << ": " << error;
    }
}

// Base64 works in groups of three bytes, and lengths 0 to 5 meet each remainder twice. 255 fills
// 85 groups exactly, while 256 leaves one byte over.
TEST(Base64, RoundTripsEveryLengthAndRefusesForeignText) {
    const std::string bytes = AllBytes();
    for (size_t n : {0, 1, 2, 3, 4, 5, 255, 256}) {
        const std::string part = bytes.substr(0, n);
        EXPECT_EQ(Base64Decode(Base64Encode(part)), part) << n;
    }
    // Three bytes fill four characters without padding; two bytes need three characters and one
    // "=". These fixed results catch an encoder and decoder that agree only with each other.
    EXPECT_EQ(Base64Encode("Man"), "TWFu");
    EXPECT_EQ(Base64Encode("Ma"), "TWE=");
    // In turn: a length that is no multiple of four, padding before data, a foreign character, a
    // lone character whose 6 bits make no byte, and padding at the front.
    for (const char* bad : {"abc", "ab=c", "a*==", "a===", "=AAA"})
        EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
}

// The place of each input: its order when idle; when pumped, the pump that
// dispatched it, also after a handler at that pump pumped again itself.
class JournalRecording : public ControlFixture {
  protected:
    // Replaces the base SetUp instead of calling it, because the journal has to be attached
    // between building the model and FormCreate.
    void SetUp() override {
        folderPath = folder.Path();
        // Gives the start state one existing file, whose bytes a later test expects to find in the
        // journal.
        fs::copy_file(fs::path(AMBREL_SOURCE_DIR) / "assets" / "bg.bmp",
                      fs::path(folderPath) / "bg.bmp");
        world.WorkDir = folderPath;
        world.Decoder = &decoder;
        model = std::make_unique<ControlModel>(world);
        journal = std::make_unique<SessionJournal>(*model);
        model->FormCreate();
    }
    // Ends the journal and reads it. When no file is being written, one is started first, which
    // still receives the inputs made so far. A test that starts its own file must name it j.jsonl
    // too, or the wrong path is read. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    JournalFile ReadBack() {
        std::string error;
        const std::string path = folderPath + "/j.jsonl";
        if (!journal->Recording()) {
            EXPECT_TRUE(journal->StartFile(path, error)) << error;
        }
        journal->StopFile();
        JournalFile file;
        EXPECT_TRUE(ReadJournal(path, file, error)) << error;
        return file;
    }
    std::string folderPath;
    // As a member of the derived fixture it is destroyed before the base's model, from which it
    // was built.
    std::unique_ptr<SessionJournal> journal;
};

TEST_F(JournalRecording, InputsTakeTheirPlaceInTheHistory) {
    model->UserSetText("eGreenAdd", "20,0");  // 20 greens: frame 1 pumps after turn 11
    int64_t resetPumpSerial = 0;
    // The hook must be set before the start click, since the whole run happens inside that click.
    model->PumpHook = [&] {
        const InputPlace here = model->Place();
        if (here.Frame == 1 && here.At == PumpKind::Turn && model->State() == RunState::Running) {
            model->UserClick("bReset");  // pumps once more, inside this pump
            // Comes after the click's nested pump has ended, so its place must be the outer pump
            // again and not the pump with the latest serial.
            model->TimerTick();
        }
        // Reached by the reset clicked while idle further down, whose serial is kept to compare
        // with the last event.
        if (here.At == PumpKind::Reset) {
            resetPumpSerial = model->PumpSerial();
            model->TimerTick();
        }
    };
    model->UserClick("bStartStop");
    EXPECT_EQ(world.Iteration, -1);  // the reset came after frame 1
    model->UserClick("bReset");
    ASSERT_GT(resetPumpSerial, 0);

    const JournalFile file = ReadBack();
    ASSERT_TRUE(file.Complete);
    ASSERT_EQ(file.Events.size(), 6u);
    const auto& e = file.Events;
    EXPECT_EQ(e[0].Kind, InputKind::Text);
    EXPECT_TRUE(e[0].Place.Idle);
    EXPECT_EQ(e[0].Place.Order, 0);
    EXPECT_EQ(e[1].Control, "bStartStop");
    EXPECT_EQ(e[1].Place.Order, 1);
    EXPECT_EQ(e[2].Control, "bReset");
    EXPECT_FALSE(e[2].Place.Idle);
    EXPECT_EQ(e[2].Place.Frame, 1);
    EXPECT_EQ(e[2].Place.At, PumpKind::Turn);
    EXPECT_EQ(e[2].Place.Turn, 11);
    EXPECT_EQ(e[3].Kind, InputKind::Tick);
    // The click and the tick share one pump although another pump ran between them.
    EXPECT_EQ(e[3].Place.Pump, e[2].Place.Pump) << "the reset's own pump dispatches nothing";
    EXPECT_EQ(e[4].Control, "bReset");
    // The fifth event has order 2: pumped inputs do not count towards the idle order.
    EXPECT_EQ(e[4].Place.Order, 2);
    EXPECT_EQ(e[5].Kind, InputKind::Tick);
    EXPECT_EQ(e[5].Place.At, PumpKind::Reset);
    EXPECT_EQ(e[5].Place.Pump, resetPumpSerial);
}

// Two inputs come before StartFile and one after it, and all three must be in the file.
TEST_F(JournalRecording, AFileBegunLaterHoldsTheWholeSession) {
    model->UserSetChecked("cbSigm", true);
    model->TimerTick();
    std::string error;
    ASSERT_TRUE(journal->StartFile(folderPath + "/j.jsonl", error)) << error;
    model->UserClick("bBestSave");  // writes the gene file; the start recorded none
    const JournalFile file = ReadBack();
    ASSERT_EQ(file.Events.size(), 3u);
    EXPECT_EQ(file.Events[0].Control, "cbSigm");
    EXPECT_EQ(file.Events[2].Control, "bBestSave");
    EXPECT_EQ(file.Start.Files.at("bg.bmp"), ReadFile(fs::path(folderPath) / "bg.bmp"));
    // An entry without a value means the file was absent at the start. The entry itself must
    // exist, since at() throws for a missing name.
    EXPECT_FALSE(file.Start.Files.at("Ambrel2.dna").has_value());
    for (const char* picture : kPresetPictures)
        EXPECT_FALSE(file.Start.Pictures.at(picture).has_value()) << picture;
}

// A world load ends the file by itself, without StopFile, and reports it through WriteFailed. What
// was written up to then still reads as complete.
TEST_F(JournalRecording, OpeningASavedWorldEndsTheJournalThere) {
    const std::string worldPath = folderPath + "/w.a2w";
    ASSERT_TRUE(model->SaveWorld(worldPath, false));
    std::string error;
    ASSERT_TRUE(journal->StartFile(folderPath + "/j.jsonl", error)) << error;
    std::string told;
    journal->WriteFailed = [&](const std::string& message) { told = message; };
    model->UserSetChecked("cbSigm", true);
    ASSERT_TRUE(model->LoadWorld(worldPath));
    EXPECT_FALSE(journal->Recording());
    EXPECT_NE(told, "");
    model->UserSetChecked("cbSigm", false);  // after the load: not on record

    JournalFile file;
    ASSERT_TRUE(ReadJournal(folderPath + "/j.jsonl", file, error)) << error;
    EXPECT_TRUE(file.Complete);
    ASSERT_EQ(file.Events.size(), 1u);
    EXPECT_EQ(file.Events[0].Control, "cbSigm");
    // After a load no new journal can begin in this session, and the refusal must come before a
    // file is created.
    EXPECT_FALSE(journal->StartFile(folderPath + "/k.jsonl", error));
    EXPECT_NE(error, "");
    EXPECT_FALSE(fs::exists(fs::path(folderPath) / "k.jsonl"));
}

TEST_F(JournalRecording, AJournalThatCannotStartIsRefused) {
    const fs::path path = fs::path(folderPath) / "j.jsonl";
    std::string error;
    JournalFile file;
    EXPECT_FALSE(ReadJournal((fs::path(folderPath) / "none.jsonl").string(), file, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;

    // A real journal without inputs supplies a valid first line, which the cases below spoil one
    // detail at a time.
    ASSERT_TRUE(journal->StartFile(path.string(), error));
    journal->StopFile();
    const std::string good = ReadFile(path);
    const std::string first = good.substr(0, good.find('\n'));
    // Each replace swaps an exact piece, such as the 10 characters of "format":1. If the piece is
    // not found, replace throws, so a changed first line cannot pass unnoticed. Start files and
    // pictures named by a path are refused.
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "is empty"},
        {ReadFile(fs::path(folderPath) / "bg.bmp"), "not a session journal"},
        {"{\"ev\":\"tick\",\"idle\":0}\n", "not a session journal"},
        {std::string(first).replace(first.find("\"format\":1"), 10, "\"format\":2") + "\n",
         "format 2"},
        {std::string(first).replace(first.find("\"startup\""), 9, "\"world\"") + "\n",
         "cannot restore"},
        {std::string(first).replace(first.find("\"bg.bmp\""), 8, "\"../x.bmp\"") + "\n",
         "names a start file '../x.bmp'"},
        {std::string(first).replace(first.find("\"europe.bmp\""), 12, "\"/etc/passwd\"") + "\n",
         "names a picture '/etc/passwd'"},
        {std::string(first).replace(first.find("\"bars32.bmp\":null"), 17,
                                    "\"bars32.bmp\":{\"bytes\":1,\"fnv1a\":\"zz\"}") +
             "\n",
         "damaged entry for the picture 'bars32.bmp'"},
    };
    for (const auto& c : cases) {
        WriteFile(path, c.text);
        EXPECT_FALSE(ReadJournal(path.string(), file, error)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }

    // A damaged line further on only ends the inputs there.
    WriteFile(path, first +
                        "\n{\"ev\":\"tick\",\"idle\":0}\n{\"ev\":\"tick\"}\n"
                        "{\"ev\":\"tick\",\"idle\":1}\n");
    ASSERT_TRUE(ReadJournal(path.string(), file, error)) << error;
    EXPECT_EQ(file.Events.size(), 1u);
    EXPECT_FALSE(file.Complete);
    EXPECT_EQ(file.Problem,
              "line 3 is damaged (it has no place in the history (idle, or pump and frame))");
}

TEST_F(JournalRecording, AFileThatCannotBeWrittenSaysSo) {
    std::string error;
    // The folder does not exist, so opening fails and the reason arrives in error.
    EXPECT_FALSE(journal->StartFile(folderPath + "/no/such/folder/j.jsonl", error));
    EXPECT_NE(error.find("Cannot write the session journal"), std::string::npos) << error;
    EXPECT_FALSE(journal->Recording());
    // On Linux /dev/full opens normally but fails each write for lack of space, which tests the
    // write instead of the opening. The device is missing on some platforms, hence the check.
    if (fs::exists("/dev/full")) {
        std::string failure;
        journal->WriteFailed = [&](const std::string& m) { failure = m; };
        EXPECT_FALSE(journal->StartFile("/dev/full", error));
        EXPECT_FALSE(journal->Recording());
        EXPECT_NE(failure.find("No space"), std::string::npos) << failure;
    }
}

}  // namespace
}  // namespace ambrel::testing
