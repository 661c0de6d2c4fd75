// The window's world file actions, idle and during a run, on Qt's offscreen platform.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <iterator>
#include <memory>

#include "WorldFolder.h"
#include "control/ControlModel.h"
#include "heredity/Creation.h"
#include "platform/QtImageIO.h"
#include "window/QtMainWindow.h"
#include "window/QtWorldActions.h"
#include "window/Unit1.h"
#include "world/Store.h"
#include "world/World.h"

using namespace ambrel;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Window : WorldFolder {
    std::unique_ptr<MainWindow> window;
    WorldActions* actions = nullptr;

    Window() {
        window = std::make_unique<MainWindow>(*model);
        window->show();
        // Its ticks would count into TimerTicks between two saves of one state.
        window->Form().Timer1()->stop();
        actions = window->findChild<WorldActions*>();
        if (!actions) qFatal("no world actions");
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    // Runs frames through the Start button; at the end of frame `at` (1-based)
    // calls during(), from inside the run as a pump point would.
    void Run(int frames, int at = 0, const std::function<void()>& during = {}) {
        int done = 0;
        model->FrameEndHook = [&] {
            ++done;
            if (done == at && during) during();
            if (done >= frames && model->State() == RunState::Running)
                model->UserClick("bStartStop");
        };
        QTest::mouseClick(qobject_cast<QPushButton*>(window->Form().Widget("bStartStop")),
                          Qt::LeftButton);
        model->FrameEndHook = nullptr;
    }
    void Choose(const std::string& path) {
        actions->ChooseSavePath =
            actions->ChooseOpenPath = [path] { return QString::fromStdString(path); };
    }
    // The whole state as the world file holds it.
    std::string Saved(const char* name) {
        const std::string path = Path(name);
        if (!model->SaveWorld(path, false)) qFatal("save failed");
        return ReadFile(path);
    }
};

}  // namespace

class WorldActionsTest : public QObject {
    Q_OBJECT
  private slots:
    void menuHoldsBothItemsWithTheirKeys();
    void savesAndOpensWhileIdle();
    void aSaveDuringARunWaitsForTheFrameEndAndTheRunGoesOn();
    void openingDuringARunStopsItFirst();
    void aFullWorldShowsItsProgress();
};

void WorldActionsTest::menuHoldsBothItemsWithTheirKeys() {
    Window w;
    QMenu* file = w.window->FileMenu();
    QStringList texts;
    for (QAction* a : file->actions()) texts << a->text();
    QVERIFY(texts.contains(QStringLiteral("Сохранить мир...")));
    QVERIFY(texts.contains(QStringLiteral("Открыть мир...")));
    QCOMPARE(w.actions->SaveAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(w.actions->OpenAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
}

void WorldActionsTest::savesAndOpensWhileIdle() {
    Window w;
    w.model->UserClick("bPresetTest");
    w.Run(20);
    w.Choose(w.Path("idle"));  // the suffix is added
    QTest::keyClick(w.window.get(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(QFile::exists(QString::fromStdString(w.Path("idle.a2w"))));
    const std::string before = w.Saved("before.a2w");

    w.model->UserClick("bPresetDefault");
    w.model->UserClick("bReset");
    QVERIFY(w.world.Iteration != 19);
    w.Choose(w.Path("idle.a2w"));
    QTest::keyClick(w.window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w.world.Iteration, int64_t(19));
    QVERIFY(w.Saved("after.a2w") == before);
    // The widgets show the loaded controls.
    QCOMPARE(qobject_cast<QPushButton*>(w.window->Form().Widget("bStartStop"))->text(),
             QStringLiteral("Старт"));
    QVERIFY(w.window->Form().Widget("cbWidth")->isEnabled());
}

void WorldActionsTest::aSaveDuringARunWaitsForTheFrameEndAndTheRunGoesOn() {
    Window w;
    w.model->UserClick("bPresetTest");
    const std::string midRun = w.Path("mid.a2w");
    w.Choose(midRun);
    int64_t iterationAtRequest = -2;
    // Asked for at a pump point inside frame 10 (the first turn's pump).
    w.model->PumpHook = [&, pump = w.model->PumpHook] {
        if (w.world.Iteration == 9 && iterationAtRequest < 0) {
            iterationAtRequest = w.world.Iteration;
            w.actions->SaveAction()->trigger();
            QVERIFY(!QFile::exists(QString::fromStdString(midRun)));
        }
        pump();
    };
    w.Run(30);
    QCOMPARE(iterationAtRequest, int64_t(9));
    QCOMPARE(w.world.Iteration, int64_t(29));  // the run went on

    // The file holds the world at the end of frame 10, and continues the run.
    World other;
    other.WorkDir = w.world.WorkDir;
    ControlModel second(other);
    second.FormCreate();
    QVERIFY(second.LoadWorld(midRun));
    QCOMPARE(other.Iteration, int64_t(9));
    QVERIFY(second.ContinueRun);
}

void WorldActionsTest::openingDuringARunStopsItFirst() {
    Window w;
    w.model->UserClick("bPresetTest");
    w.Run(5);
    const std::string saved = w.Saved("five.a2w");
    w.Choose(w.Path("five.a2w"));
    int64_t iterationAtRequest = -1;
    QTimer::singleShot(0, [&] {
        iterationAtRequest = w.world.Iteration;
        w.actions->OpenAction()->trigger();
    });
    QTest::mouseClick(qobject_cast<QPushButton*>(w.window->Form().Widget("bStartStop")),
                      Qt::LeftButton);
    QVERIFY(iterationAtRequest >= 5);
    QTRY_COMPARE(w.world.Iteration, int64_t(4));
    QCOMPARE(w.model->State(), RunState::Idle);
    QVERIFY(w.Saved("again.a2w") == saved);
}

// A save of a full world shows the bar in the menu bar's corner while it runs.
void WorldActionsTest::aFullWorldShowsItsProgress() {
    Window w;
    while (w.world.LiveCount < 20000) {
        const int x = w.world.Random(512), y = w.world.Random(512);
        CreateCreature(w.world, x, y, kKindBlue, false);
    }
    w.actions->ProgressFromBytes = 100 << 20;  // 20 000 records are 171 MB
    int updates = 0;
    bool visible = true;
    bool shot = false;
    connect(w.actions->ProgressBar(), &QProgressBar::valueChanged, [&](int value) {
        ++updates;
        visible = visible && w.actions->ProgressBar()->isVisible();
        // For a look at it: a picture of the window half-way.
        if (value >= 400 && !shot && !qEnvironmentVariableIsEmpty("AMBREL_SCREENSHOT"))
            shot = w.window->grab().save(qEnvironmentVariable("AMBREL_SCREENSHOT"));
    });
    w.Choose(w.Path("full.a2w"));
    w.actions->SaveAction()->trigger();
    QVERIFY(updates > 10);
    QVERIFY(visible);
    QVERIFY(!w.actions->ProgressBar()->isVisible());
    updates = 0;
    w.actions->OpenAction()->trigger();
    QVERIFY(updates > 2);
    QCOMPARE(w.world.LiveCount, 20000);
}

QTEST_MAIN(WorldActionsTest)
#include "world_actions_qttest.moc"
