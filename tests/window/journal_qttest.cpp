// A session in the window, with input arriving at chosen pump points while the
// world runs, is recorded in a journal; the runner's replay of that journal
// must end in exactly the window's state.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "Outputs.h"
#include "Runner.h"
#include "WorldFolder.h"
#include "control/ControlModel.h"
#include "control/Journal.h"
#include "display/Views.h"
#include "platform/QtImageIO.h"
#include "window/QtMainWindow.h"
#include "window/Unit1.h"
#include "world/World.h"

using namespace ambrel;

namespace {

std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The outputs that make up a session's end state.
const char* const kOutputs[] = {"records.bin", "field.raw",        "graph.raw",
                                "brain.raw",   "default-gene.bin", "dump.json"};

// An input to give the window at the first pump point of the given kind in
// the given run, from the given frame on.
struct Injection {
    int Run;
    int64_t Frame;
    std::optional<PumpKind> At;
    std::function<void()> Act;
    bool Done = false;
};

struct Session : WorldFolder {
    std::unique_ptr<SessionJournal> journal;
    std::unique_ptr<MainWindow> window;
    std::vector<Injection> plan;
    int run = 0;
    QTimer boxCloser;
    QStringList boxes;

    Session() : WorldFolder({"bg.bmp", "europe.bmp", "bars.bmp", "path.bmp", "bars32.bmp"}) {
        journal = std::make_unique<SessionJournal>(*model);
        std::string error;
        if (!journal->StartFile(JournalPath().toStdString(), error)) qFatal("%s", error.c_str());
        window = std::make_unique<MainWindow>(*model);
        window->show();
        // Input that the plan gives at a pump reaches the widgets as the
        // user's would, before the window dispatches what else is pending.
        auto windowPump = model->PumpHook;
        model->PumpHook = [this, windowPump] {
            const InputPlace here = model->Place();
            for (Injection& i : plan) {
                if (i.Done || i.Run != run || here.Frame < i.Frame || (i.At && *i.At != here.At))
                    continue;
                i.Done = true;
                i.Act();
            }
            windowPump();
        };
        boxCloser.setInterval(5);
        QObject::connect(&boxCloser, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
        boxCloser.start();
    }

    QString JournalPath() const { return dir.filePath("session.jsonl"); }
    TForm1& Form() { return window->Form(); }
    template <typename T>
    T* W(const char* name) {
        auto* widget = qobject_cast<T*>(Form().Widget(name));
        if (!widget) qFatal("no widget %s", name);
        return widget;
    }
    void Click(const char* name) { QTest::mouseClick(W<QAbstractButton>(name), Qt::LeftButton); }
    void Type(const char* edit, const char* text) {
        auto* e = W<QLineEdit>(edit);
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    void Mouse(const char* view, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
               QPoint at) {
        QWidget* w = Form().Widget(view);
        QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    void Drag(Qt::MouseButton button, std::vector<QPoint> points) {
        Mouse("pb", QEvent::MouseButtonPress, button, button, points.front());
        for (size_t k = 1; k < points.size(); ++k)
            Mouse("pb", QEvent::MouseMove, Qt::NoButton, button, points[k]);
        Mouse("pb", QEvent::MouseButtonRelease, button, Qt::NoButton, points.back());
    }
    // Starts a run; it goes on inside the click until the plan stops it.
    void StartRun() {
        ++run;
        Click("bStartStop");
    }
    void Stop(int onRun, int64_t frame) {
        plan.push_back({onRun, frame, std::nullopt, [this] { Click("bStartStop"); }});
    }

    bool WriteOutputs(const QString& folder) {
        std::string error;
        const std::string f = folder.toStdString() + "/";
        return sim::WriteRecords(world, f + "records.bin", error) &&
               sim::WritePicture(world.Field, f + "field.raw", nullptr, error) &&
               sim::WritePicture(ViewsOf(world).GraphView, f + "graph.raw", nullptr, error) &&
               sim::WritePicture(world.DnaPicture, f + "brain.raw", nullptr, error) &&
               sim::WriteDefaultGene(world, f + "default-gene.bin", error) &&
               sim::WriteDump(*model, f + "dump.json", error);
    }
};

int Replay(const QString& journal, const QString& workDir, const QString& out) {
    std::vector<std::string> args = {"--workdir", workDir.toStdString(), "--replay",
                                     journal.toStdString()};
    const std::pair<const char*, const char*> outputs[] = {{"--records", "records.bin"},
                                                           {"--field", "field.raw"},
                                                           {"--graph", "graph.raw"},
                                                           {"--brain", "brain.raw"},
                                                           {"--default-gene", "default-gene.bin"},
                                                           {"--dump", "dump.json"}};
    for (const auto& [option, file] : outputs) {
        args.push_back(option);
        args.push_back(out.toStdString() + "/" + file);
    }
    return sim::RunSimulator(args, sim::BuiltToolkit());
}

}  // namespace

class JournalTest : public QObject {
    Q_OBJECT

  private slots:
    void replayEndsInTheWindowsState();
    void cutShortJournalPlaysWhatIsThere();
};

// Three runs: settings, placements, presets and slow pumps (which let Timer1
// tick, and so move the auto time scale) while running; a stop and a restart;
// a reset requested mid-run; idle changes between the runs; then the close.
void JournalTest::replayEndsInTheWindowsState() {
    Session s;
    auto* action = s.window->findChild<QAction*>("actionJournal");
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Остановить запись журнала"));
    QVERIFY(s.window->FileMenu()->actions().contains(action));

    s.Type("eRandomSeed", "5");
    s.plan = {
        {1, 2, PumpKind::Turn, [&] { s.Click("cbSigm"); }},
        {1, 3, PumpKind::Graph, [&] { QTest::qWait(1300); }},
        {1, 4, std::nullopt,
         [&] { QTest::mouseClick(s.Form().Widget("pb"), Qt::LeftButton, {}, QPoint(40, 50)); }},
        {1, 6, PumpKind::Turn, [&] { s.Type("eRedFuelLoss", "3"); }},
        {1, 8, std::nullopt,
         [&] {
             s.Drag(Qt::RightButton, {{10, 10}, {14, 12}, {30, 31}});
         }},
        {1, 9, std::nullopt, [&] { s.Click("bPresetTest"); }},
        {1, 11, PumpKind::Turn,
         [&] {
             s.Drag(Qt::LeftButton, {{5, 5}, {9, 20}});
         }},
        {1, 12, PumpKind::Turn, [&] { QTest::qWait(250); }},
        {2, 20, std::nullopt, [&] { s.Click("cbMarks"); }},
        {2, 22, PumpKind::Graph,
         [&] {
             s.Mouse("pbBestDna", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                     {30, 20});
         }},
        {2, 25, std::nullopt, [&] { QTest::qWait(350); }},
        {2, 26, PumpKind::Turn, [&] { s.Click("bReset"); }},
        {3, 3, std::nullopt, [&] { s.Click("bPresetDefault"); }},
        {3, 5, std::nullopt, [&] { s.Type("eGreenAdd", "7"); }},
        {3, 6, PumpKind::Turn, [&] { QTest::qWait(150); }},
    };
    s.Stop(1, 14);
    s.Stop(3, 9);

    s.StartRun();
    QVERIFY(s.world.Iteration >= 14);
    s.W<QSlider>("tbScale")->setValue(70);
    s.Click("cbTrace");
    {
        // A picture chosen in the dialog after the timer has ticked in it,
        // and gone before the replay: the journal keeps it.
        const QString picture = s.dir.filePath("beds.bmp");
        QVERIFY(QFile::copy(QStringLiteral(AMBREL_SOURCE_DIR "/assets/bars.bmp"), picture));
        QElapsedTimer open;
        open.start();
        QTimer chooser;
        chooser.setInterval(5);
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || open.elapsed() < 350) return;
            // Typed as a user does; the dialog's folder view may not have listed it yet.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!name || open.elapsed() > 5000) {
                static_cast<QDialog*>(dialog)->reject();  // fail, never hang
                return;
            }
            name->setText(picture);
            static_cast<QDialog*>(dialog)->accept();
        });
        chooser.start();
        s.Click("bOpenBg");
        QCOMPARE(s.world.Bg.At(0, 0), 0x00FFFFFFu & QImage(picture).pixel(0, 0));
        QFile::remove(picture);
    }
    s.StartRun();  // the same seed again; the reset requested mid-run ends this run
    QCOMPARE(s.world.Iteration, int64_t(-1));
    s.Type("eMaxAge", "9");
    s.Click("bPreset128");
    s.StartRun();
    QVERIFY(s.world.Iteration >= 9);
    for (const Injection& i : s.plan)
        QVERIFY2(i.Done, qPrintable(QString("run %1 frame %2").arg(i.Run).arg(i.Frame)));
    QVERIFY2(s.boxes.isEmpty(), qPrintable(s.boxes.join("; ")));
    s.window->close();
    action->trigger();  // the menu item ends the recording
    QVERIFY(!s.journal->Recording());
    QCOMPARE(action->text(), QStringLiteral("Записать журнал сеанса..."));

    JournalFile journal;
    std::string error;
    QVERIFY2(ReadJournal(s.JournalPath().toStdString(), journal, error), error.c_str());
    QVERIFY(journal.Complete);
    int pumped = 0, ticksInRuns = 0;
    for (const InputEvent& e : journal.Events) {
        pumped += !e.Place.Idle;
        ticksInRuns += e.Kind == InputKind::Tick && !e.Place.Idle;
    }
    QVERIFY(pumped > 15);
    QVERIFY2(ticksInRuns >= 10, "slow pumps let the timer tick inside the runs");
    const auto answer =
        std::find_if(journal.Events.begin(), journal.Events.end(),
                     [](const InputEvent& e) { return e.Kind == InputKind::OpenPicture; });
    QVERIFY(answer != journal.Events.end());
    QVERIFY(answer->On && answer->Content && answer->Content->size() == 786486);
    QCOMPARE((answer - 1)->Kind, InputKind::Tick);  // ticked while the dialog was open
    QCOMPARE(journal.Events.back().Kind, InputKind::Close);

    QTemporaryDir windowOut, replayOut;
    QVERIFY(s.WriteOutputs(windowOut.path()));
    QCOMPARE(Replay(s.JournalPath(), s.dir.path(), replayOut.path()), 0);
    for (const char* file : kOutputs)
        QVERIFY2(ReadFile(windowOut.filePath(file)) == ReadFile(replayOut.filePath(file)),
                 qPrintable(QString("%1 differs between the window and the replay").arg(file)));
}

// A window that dies mid-run leaves a journal without its end, its last line
// perhaps half written: the replay plays every whole line and stops the run
// after the frame of the last input.
void JournalTest::cutShortJournalPlaysWhatIsThere() {
    Session s;
    s.plan = {{1, 7, PumpKind::Graph, [&] { s.Click("cbSigm"); }},
              {1, 9, PumpKind::Turn, [&] { s.Type("eRedAdd", "2"); }}};
    s.Stop(1, 30);
    s.StartRun();
    s.journal.reset();

    const std::string whole = ReadFile(s.JournalPath());
    const size_t edit = whole.find("\"ev\":\"text\"");
    QVERIFY(edit != std::string::npos);
    const size_t cut = whole.find('\n', edit) + 1;  // just after the edit's line...
    {
        std::ofstream out(s.JournalPath().toStdString(), std::ios::binary | std::ios::trunc);
        out << whole.substr(0, cut) << whole.substr(cut, 9);  // ... and half of the next
    }
    JournalFile journal;
    std::string error;
    QVERIFY(ReadJournal(s.JournalPath().toStdString(), journal, error));
    QVERIFY(!journal.Complete);
    QVERIFY(QString::fromStdString(journal.Problem).contains("cut short"));
    QCOMPARE(journal.Events.back().Kind, InputKind::Text);
    const int64_t lastFrame = journal.Events.back().Place.Frame;

    QTemporaryDir out;
    QCOMPARE(Replay(s.JournalPath(), s.dir.path(), out.path()), 0);
    const QString dump = QString::fromStdString(ReadFile(out.filePath("dump.json")));
    const QString iteration = QString("\"Iteration\":%1").arg(lastFrame);
    QVERIFY2(dump.simplified().remove(' ').contains(iteration), qPrintable(dump.left(200)));
    QVERIFY(dump.contains(QStringLiteral("Старт")));
}

QTEST_MAIN(JournalTest)
#include "journal_qttest.moc"
