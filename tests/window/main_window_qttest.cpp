// The top-level window on Qt's offscreen platform: sizes, language, messages
// and the second view of the field.
#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "MessageBoxes.h"
#include "WorldFolder.h"
#include "control/ControlModel.h"
#include "display/Views.h"
#include "platform/QtImageIO.h"
#include "window/QtFieldWindow.h"
#include "window/QtMainWindow.h"
#include "window/Unit1.h"
#include "world/Store.h"
#include "world/World.h"

using namespace ambrel;

namespace {

// The top-level window over a fresh world whose files live in a temporary
// folder that holds the shipped pictures.
struct Session : WorldFolder {
    // A derived struct's members are destroyed before its base, so the window goes while the model
    // and world it refers to, both held by WorldFolder, still exist.
    std::unique_ptr<MainWindow> window;

    Session() : WorldFolder({"bg.bmp", "europe.bmp", "bars.bmp"}) {
        window = std::make_unique<MainWindow>(*model);
        window->show();
    }
    TForm1& Form() { return window->Form(); }
    // Looks the item up by object name rather than by its visible text, so the lookup survives a
    // change of wording. Returns null when the menu has no such item, and callers must check for
    // that.
    QAction* FieldAction() {
        for (QAction* a : window->ViewMenu()->actions())
            if (a->objectName() == QStringLiteral("actionFieldWindow")) return a;
        return nullptr;
    }
    // Opens the view the way a user does, through the menu item. Calling it again in one session
    // is fine: setChecked(true) on a checked action signals nothing, so only the resize takes
    // effect. The wait for exposure comes last, so callers can click or grab straight away.
    FieldWindow* OpenField(QSize size) {
        QAction* action = FieldAction();
        if (!action) qFatal("no field window action");
        action->setChecked(true);
        auto* field = window->findChild<FieldWindow*>();
        field->resize(size);
        if (!QTest::qWaitForWindowExposed(field)) qFatal("field window not exposed");
        return field;
    }
    // Runs exactly n frames through the Start button.
    void RunFrames(int n, const std::function<void(int)>& afterFrame = {}) {
        int done = 0;
        // The button toggles, so it is clicked only while the model is Running; a click in another
        // state could start a new run instead of ending this one.
        auto stop = [&] {
            if (done >= n && model->State() == RunState::Running) model->UserClick("bStartStop");
        };
        // With n = 0 the run has to end before its first frame, and FrameEndHook would be too late
        // for that. At the start done is 0, so for a larger n this call does nothing.
        model->RunStartHook = stop;
        model->FrameEndHook = [&] {
            // Counted before the callback, so afterFrame sees 1 for the first frame. The callback
            // also comes before stop(), so input it gives at frame n still lands inside the run.
            ++done;
            if (afterFrame) afterFrame(done);
            stop();
        };
        QTest::mouseClick(Form().Widget("bStartStop"), Qt::LeftButton);
        // The hooks refer to done, n and afterFrame on this stack frame, so they must be cleared
        // before returning. The run goes on inside the click above, so by now it has ended.
        model->RunStartHook = nullptr;
        model->FrameEndHook = nullptr;
    }
};

// Delivers the event synchronously, so its effects are in place on return. As Qt expects, held is
// the button state after the event: a press includes its own button, a release does not.
void Mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
           QPoint at) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A click on the field window where pb's pixel (x, y) is shown.
void ClickField(FieldWindow* field, Qt::MouseButton button, QPoint pixel) {
    // Maps a pb pixel to a widget position, aiming at the middle of its magnified block. In an
    // 1100x1100 window Magnify is 2 and the target starts at 38, so pixel 300 gives 38 + 600 + 1 =
    // 639. When reduced, QPoint's division rounds to nearest: with Reduce 2, pixel 257 would give
    // 129, the same position as 258, so callers should pass multiples of Reduce.
    const FieldPlacement p = field->Placement();
    const QPoint at = p.Target.topLeft() +
                      (p.Magnify > 1 ? pixel * p.Magnify + QPoint(p.Magnify / 2, p.Magnify / 2)
                                     : pixel / p.Reduce);
    Mouse(field, QEvent::MouseButtonPress, button, button, at);
    Mouse(field, QEvent::MouseButtonRelease, button, Qt::NoButton, at);
}

// One FNV-1a pass: XOR a byte in, then multiply. The running hash is passed in and returned, so
// calls chain and their order matters; a size of 0 leaves h as it was.
uint64_t Fnv(uint64_t h, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// Everything a history leaves: every record in list order, the generator,
// the counters and the pictures.
uint64_t WorldDigest(World& world) {
    // The start value only has to be the same for the digests being compared. FieldView, the
    // picture made for display, is not hashed, so repainting alone cannot change the result.
    uint64_t h = 1469598103934665603ull;
    for (int kind : {kKindGreen, kKindBlue})
        ForEachCreature(world, kind, [&](CreatureId id) {
            Creature record = world[id];
            // Hashes the record as raw bytes, so a member added to Creature is covered without a
            // change here.
            h = Fnv(h, &record, sizeof record);
        });
    // Including the generator's state catches code that draws a random number without otherwise
    // changing the world yet.
    h = Fnv(h, &world.Rand.Seed, sizeof world.Rand.Seed);
    h = Fnv(h, &world.Iteration, sizeof world.Iteration);
    h = Fnv(h, &world.LiveCount, sizeof world.LiveCount);
    // Words() counts 32-bit pixels, hence the factor of 4 to get bytes.
    h = Fnv(h, world.Field.Words().data(), world.Field.Words().size() * 4);
    h = Fnv(h, world.Bg.Words().data(), world.Bg.Words().size() * 4);
    h = Fnv(h, world.DefaultGene.get(), sizeof(Creature));
    return h;
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the test of the same name. Each test that needs a window builds its own Session, so no world
// or window state carries over.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void smallWindowsScrollAndLargeOnesCentre();
    void qtTextsAreRussian();
    void messageBoxNamesTheEditAndFocusesIt();
    void placementScalesByWholeFactors_data();
    void placementScalesByWholeFactors();
    void fieldWindowShowsPbPixelForPixel();
    void fieldWindowPlacesCreaturesAsPb_data();
    void fieldWindowPlacesCreaturesAsPb();
    void fieldWindowFollowsItsMenuItem();
    void secondViewLeavesTheHistoryAsItIs();
};

void MainWindowTest::smallWindowsScrollAndLargeOnesCentre() {
    Session s;
    QCOMPARE(s.window->minimumSize(), QSize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight));
    auto* scroll = qobject_cast<QScrollArea*>(s.window->centralWidget());
    QVERIFY(scroll);

    s.window->resize(600, 400);
    // Lets the event loop deliver the resize and lay out the scroll area before the scroll bars
    // are examined.
    QTest::qWait(20);
    QVERIFY(scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QWidget* start = s.Form().Widget("bStartStop");
    scroll->ensureWidgetVisible(start);
    // The button's rectangle in viewport coordinates: the whole button has to be inside, not just
    // a corner of it.
    const QRect shown(start->mapTo(scroll->viewport(), QPoint(0, 0)), start->size());
    QVERIFY2(scroll->viewport()->rect().contains(shown), "Старт cannot be scrolled into view");

    s.window->resize(1700, 1200);
    QTest::qWait(20);
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    const QRect form = s.Form().geometry();
    const QRect view = scroll->viewport()->rect();
    // QRect::center() works in whole pixels, so an odd leftover width or height can put the two
    // centres one pixel apart.
    QVERIFY(qAbs(form.center().x() - view.center().x()) <= 1);
    QVERIFY(qAbs(form.center().y() - view.center().y()) <= 1);
    // The spare room goes to the margins; the form itself must not stretch.
    QCOMPARE(form.size(), QSize(TForm1::kDesignedWidth, TForm1::kDesignedHeight));
}

void MainWindowTest::qtTextsAreRussian() {
    Session s;
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'),
             QStringLiteral("Отмена"));
    QString accept;
    QTimer chooser;
    chooser.setInterval(5);
    // The file dialog runs inside the click below, which does not return until the dialog closes.
    // This timer therefore has to both read the button and dismiss the dialog. If no button box is
    // found, accept stays empty and the final comparison fails instead of the test hanging.
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            accept = box->button(QDialogButtonBox::Open)->text().remove('&');
        dialog->reject();
    });
    chooser.start();
    QTest::mouseClick(s.Form().Widget("bOpenBg"), Qt::LeftButton);
    QCOMPARE(accept, QStringLiteral("Открыть"));
}

// Each keystroke makes the form read its edits, so an invalid text is reported again whichever
// edit is being typed in. The expected strings hold the box's title, message and detail, joined by
// bars.
void MainWindowTest::messageBoxNamesTheEditAndFocusesIt() {
    Session s;
    auto* greenAdd = qobject_cast<QLineEdit*>(s.Form().Widget("eGreenAdd"));
    auto* redFuel = qobject_cast<QLineEdit*>(s.Form().Widget("eRedFuelInit"));
    QStringList boxes = DetailedBoxesRaisedBy([&] {
        greenAdd->setFocus();
        // With the old text selected, the first key replaces it, so the reads see "a", "ab" and
        // "abc", none of them a number.
        greenAdd->selectAll();
        QTest::keyClicks(greenAdd, "abc");
    });
    // One box per keystroke, each with the text of the read and the edit's caption.
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes.last(), QStringLiteral("Ambrel2|'abc' is not a valid floating point value|"
                                          "Поле: «Создать новых, Растения» (Параметры)"));
    // Typing in another edit reads eGreenAdd again: the box names it and the focus goes there.
    boxes = DetailedBoxesRaisedBy([&] {
        redFuel->setFocus();
        redFuel->selectAll();
        QTest::keyClicks(redFuel, "7");
    });
    QCOMPARE(boxes, QStringList{QStringLiteral("Ambrel2|'abc' is not a valid floating point value|"
                                               "Поле: «Создать новых, Растения» (Параметры)")});
    // The focus the window gives back when it is active.
    QCOMPARE(s.window->focusWidget(), static_cast<QWidget*>(greenAdd));
    // Moving the focus back must not undo what was typed in the other edit.
    QCOMPARE(redFuel->text(), QStringLiteral("7"));
    // The model keeps only the bare message; the title and the edit's caption appear in the box
    // alone.
    QCOMPARE(s.model->MessagesShown.back(),
             std::string("'abc' is not a valid floating point value"));
}

// The factor comes from the tighter side, and the target is centred with halves rounded down. For
// 1600x1030 the height allows 2, so the margins are (1600 - 1024) / 2 = 288 and (1030 - 1024) / 2
// = 3. For 200x200, halving still needs 256, so the factor is 3 and the side is 512 / 3 rounded
// up, 171.
void MainWindowTest::placementScalesByWholeFactors_data() {
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("magnify");
    QTest::addColumn<int>("reduce");
    QTest::addColumn<QRect>("target");
    QTest::newRow("exact") << QSize(512, 512) << 1 << 1 << QRect(0, 0, 512, 512);
    QTest::newRow("just short of twice")
        << QSize(1023, 1100) << 1 << 1 << QRect(255, 294, 512, 512);
    QTest::newRow("twice, wide") << QSize(1600, 1030) << 2 << 1 << QRect(288, 3, 1024, 1024);
    QTest::newRow("three times") << QSize(1536, 1536) << 3 << 1 << QRect(0, 0, 1536, 1536);
    QTest::newRow("half") << QSize(300, 256) << 1 << 2 << QRect(22, 0, 256, 256);
    QTest::newRow("a third") << QSize(200, 200) << 1 << 3 << QRect(14, 14, 171, 171);
}

void MainWindowTest::placementScalesByWholeFactors() {
    QFETCH(QSize, area);
    QFETCH(int, magnify);
    QFETCH(int, reduce);
    QFETCH(QRect, target);
    const FieldPlacement p = FieldPlacement::For(area);
    QCOMPARE(p.Magnify, magnify);
    QCOMPARE(p.Reduce, reduce);
    QCOMPARE(p.Target, target);
    // Every pixel of the scaled view maps back into pb; just outside, outside 1..511.
    QCOMPARE(p.ToView(target.topLeft()), QPoint(0, 0));
    const QPoint last = p.ToView(target.bottomRight());
    // A reduced view may end short of 511 by up to reduce - 1: with a factor of 3 the last
    // position, 170, shows pixel 510.
    QVERIFY(last.x() <= 511 && last.y() <= 511 && last.x() >= 511 - (reduce - 1));
    // Guards the rounding of negative offsets: a division that truncates towards zero would turn
    // -1 / 2 into 0 and take the margin for column 0.
    QVERIFY(p.ToView(target.topLeft() - QPoint(1, 1)).x() < 0);
    QVERIFY(p.ToView(target.bottomRight() + QPoint(1, 1)).x() >= 511);
}

void MainWindowTest::fieldWindowShowsPbPixelForPixel() {
    Session s;
    Picture& view = ViewsOf(s.world).FieldView;
    // Neighbouring pixels differ in both directions, so a view shifted by one pixel cannot pass.
    // The mask keeps the top byte zero, as the comparison below expects.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) view.At(x, y) = uint32_t((x * 7919 + y * 104729) & 0xFFFFFF);
    // These sizes give the factors two, three and a half, and each leaves a left margin to check.
    for (const QSize size : {QSize(1100, 1060), QSize(1600, 1600), QSize(300, 300)}) {
        FieldWindow* field = s.OpenField(size);
        s.Form().RefreshViews();
        const QImage shot = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const FieldPlacement p = field->Placement();
        // Equal sizes mean one image pixel per widget pixel, which the coordinates below rely on.
        QCOMPARE(shot.size(), size);
        // Steps of 13 and 11 share no factor with 2 or 3, so the samples fall on every offset
        // within a magnified block.
        for (int y = 0; y < p.Target.height(); y += 13)
            for (int x = 0; x < p.Target.width(); x += 11) {
                const QPoint pixel = p.ToView(p.Target.topLeft() + QPoint(x, y));
                const uint32_t want = view.At(pixel.x(), pixel.y());
                const uint32_t got = shot.pixel(p.Target.topLeft() + QPoint(x, y)) & 0xFFFFFFu;
                if (got != want)
                    QFAIL(qPrintable(QString("at %1,%2 of %3x%4: %5 instead of %6")
                                         .arg(x)
                                         .arg(y)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(got, 6, 16)
                                         .arg(want, 6, 16)));
            }
        // The margin stays black.
        if (p.Target.left() > 0) QCOMPARE(shot.pixel(0, size.height() / 2) & 0xFFFFFFu, 0u);
    }
}

void MainWindowTest::fieldWindowPlacesCreaturesAsPb_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("imageScale");
    QTest::newRow("twice, 1:1") << QSize(1100, 1100) << false;
    QTest::newRow("twice, stretched") << QSize(1100, 1100) << true;
    QTest::newRow("three times") << QSize(1600, 1540) << false;
    QTest::newRow("half") << QSize(256, 256) << true;
}

// The same clicks, once on pb and once on the second view: the same creatures.
void MainWindowTest::fieldWindowPlacesCreaturesAsPb() {
    QFETCH(QSize, size);
    QFETCH(bool, imageScale);
    // A reduced view shows (and addresses) every Reduce-th pixel only.
    const int reduce = FieldPlacement::For(size).Reduce;
    const std::vector<QPoint> pixels =
        reduce == 1 ? std::vector<QPoint>{{300, 300}, {1, 1}, {511, 510}, {0, 40}, {257, 131}}
                    : std::vector<QPoint>{{300, 300}, {2, 2}, {510, 510}, {0, 40}, {258, 130}};
    // Runs the same steps on a given session and returns its digest; only the widget receiving the
    // clicks differs.
    auto place = [&](Session& s, bool onField) {
        s.model->UserChooseItem("cbWidth", 3);  // a 64-cell field: wraps and stretches differ
        if (imageScale) s.model->UserSetChecked("cbImageScale", true);
        FieldWindow* field = onField ? s.OpenField(size) : nullptr;
        for (const QPoint pixel : pixels)
            for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
                if (field)
                    ClickField(field, button, pixel);
                else
                    QTest::mouseClick(s.Form().Widget("pb"), button, {}, pixel);
            }
        return WorldDigest(s.world);
    };
    // Separate sessions, each with its own fresh world, so the digests can differ only through the
    // way the clicks arrive.
    Session onPb, onField;
    const uint64_t expected = place(onPb, false);
    // Five pixels with two buttons make ten clicks; the two at x = 0 place nothing, which leaves
    // 8. The check also keeps two empty worlds from passing as equal.
    QCOMPARE(onPb.world.LiveCount, 8);  // pixel 0 places nothing
    QCOMPARE(place(onField, true), expected);
}

void MainWindowTest::fieldWindowFollowsItsMenuItem() {
    Session s;
    QAction* action = s.FieldAction();
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Поле в отдельном окне"));
    auto* field = s.window->findChild<FieldWindow*>();
    // The field window exists from the start and is merely hidden, so the menu item shows it
    // rather than creating it.
    QVERIFY(field && !field->isVisible());
    action->setChecked(true);
    QVERIFY(field->isVisible());
    // Closing the view directly must uncheck the item, or the next setChecked(true) would change
    // nothing and the view would stay hidden.
    field->close();
    QVERIFY(!action->isChecked());
    action->setChecked(true);
    s.window->close();
    QVERIFY(!field->isVisible());
}

// A session with the second view open, used for the placements, repaints
// at every displayed frame and leaves the very world a session without it leaves.
void MainWindowTest::secondViewLeavesTheHistoryAsItIs() {
    // Plays one fixed history, with placements before, during and between two runs, and returns
    // its digest. The view is the only intended difference between the two calls.
    auto session = [](bool withView, QImage* shot) {
        Session s;
        s.model->UserSetChecked("cbScaleAuto", false);  // no real clock in the history
        QTest::mouseClick(s.Form().Widget("bPresetBars"), Qt::LeftButton);
        // Cleared again after the preset click, since a preset may set the controls anew.
        s.model->UserSetChecked("cbScaleAuto", false);
        s.model->UserSetText("eRandomSeed", "12345");
        FieldWindow* field = withView ? s.OpenField(QSize(1100, 1060)) : nullptr;
        auto click = [&](Qt::MouseButton button, QPoint pixel) {
            if (field)
                ClickField(field, button, pixel);
            else
                QTest::mouseClick(s.Form().Widget("pb"), button, {}, pixel);
        };
        click(Qt::LeftButton, {200, 220});
        click(Qt::RightButton, {40, 400});
        // The callback fires at the end of a frame, so the click lands at the same point of the
        // history in both sessions, however long painting takes.
        s.RunFrames(150, [&](int frame) {
            if (frame == 30) click(Qt::LeftButton, {256, 256});
        });
        click(Qt::LeftButton, {100, 100});
        s.RunFrames(20);
        if (shot && field) {
            s.Form().RefreshViews();
            *shot = field->grab().toImage();
        }
        // Taken after the refresh and grab, so any change they made to the world would show as
        // well.
        return WorldDigest(s.world);
    };
    QImage shot;
    const uint64_t without = session(false, nullptr);
    QCOMPARE(session(true, &shot), without);
    QVERIFY(!shot.isNull());
    // AMBREL_FIELD_SCREENSHOT=path keeps the scaled view for the documentation.
    if (const QByteArray path = qgetenv("AMBREL_FIELD_SCREENSHOT"); !path.isEmpty())
        QVERIFY(shot.save(QString::fromLocal8Bit(path)));
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it;
// otherwise the meta-object code would be missing at link time.
QTEST_MAIN(MainWindowTest)
#include "main_window_qttest.moc"
