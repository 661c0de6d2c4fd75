// The main window over the control model, on Qt's offscreen platform.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "MessageBoxes.h"
#include "WorldFolder.h"
#include "control/ControlModel.h"
#include "display/Views.h"
#include "platform/QtImageIO.h"
#include "window/OffscreenRender.h"
#include "window/Unit1.h"
#include "world/World.h"

using namespace ambrel;

namespace {

// One window over a fresh world whose files live in a temporary folder that
// holds the shipped start picture.
struct Window : WorldFolder {
    // Being a member of the derived struct, the form is destroyed before the base's model it was
    // built over.
    std::unique_ptr<TForm1> form;

    Window() {
        form = std::make_unique<TForm1>(*model);
        form->show();
    }

    // A missing name and a widget of another type both end in a null cast, so either stops the
    // whole test program with the name in the message. Callers can use the result without a check.
    template <typename T>
    T* W(const char* name) const {
        auto* widget = qobject_cast<T*>(form->Widget(name));
        if (!widget) qFatal("no widget %s", name);
        return widget;
    }
    QString Text(const char* name) const { return QString::fromStdString(model->Get(name).Text); }
    void Click(const char* name) const {
        QTest::mouseClick(W<QAbstractButton>(name), Qt::LeftButton);
    }
    // The user picks an item of a drop-down list.
    void Choose(const char* name, int index) const {
        auto* list = W<QComboBox>(name);
        list->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so it is emitted by hand. Without it a handler on that signal would not run.
        emit list->activated(index);
    }
    // The event is handled before sendEvent returns, so a test may check the world right after.
    // Here button is the one that caused the event and held is the state after it: a move has
    // NoButton as its cause, and a release no longer lists its button as held.
    void MouseOnField(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
        QWidget* pb = form->Widget("pb");
        QMouseEvent event(type, QPointF(at), pb->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(pb, &event);
    }
    // Needs at least one living creature of the kind, since an empty list has kNoCreature as its
    // head.
    const Creature& Newest(int kind) { return world[world.KindStats[kind].Head]; }
    // Walks the kind's linked list from its head rather than trusting a stored counter, so a
    // creature that was made but not linked would not be counted.
    int Count(int kind) {
        int n = 0;
        for (CreatureId id = world.KindStats[kind].Head; id != kNoCreature; id = world[id].Next)
            ++n;
        return n;
    }
};

// Makes the failure text for the layout test. The name and the caption go into one arg call, so a
// "%2" within the name would not be filled by the caption. A widget without a text property gives
// an empty caption.
QString Describe(const QWidget* w) {
    const QRect r = w->geometry();
    return QString("%1 '%2' at %3,%4 %5x%6")
        .arg(w->objectName(), w->property("text").toString())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

}  // namespace

// Each test builds its own Window, so neither settings nor creatures carry over from one to the
// next. The slot ending in _data supplies the rows for the test of the same name, which QtTest
// runs once per row.
class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    void everyControlHasItsWidget();
    void captionsFitAndControlsDoNotOverlap();
    void startRunsFramesUntilStopped();
    void presetClickedMidRunApplies();
    void closingDuringARunEndsItAfterTheFrame();
    void userInputReachesTheModel();
    void clicksPlaceCreaturesAtTheirCells_data();
    void clicksPlaceCreaturesAtTheirCells();
    void dragPlacesOneBluePerMove();
    void brainSwitchLocksTheMemorySteps();
    void startHidesTheHelp();
    void eatenUnticksGreens();
    void conversionErrorRaisesOneBox();
    void exposureRedrawsTheGraphUnlessPainting();
    void openPictureDialogLoadsTheChosenFile();
    void rendersTheWholeWindow();
};

void WindowTest::everyControlHasItsWidget() {
    Window w;
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Экосистема Ambrel2"));
    // The model's list of names drives the check, so a control added to the model without a widget
    // fails here. Captions and ticks are compared for the types cast below; for the others it is
    // enough that the widget exists.
    for (const std::string& name : w.model->Names()) {
        QWidget* widget = w.form->Widget(name);
        QVERIFY2(widget, name.c_str());
        const Control& c = w.model->Get(name);
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            QCOMPARE(box->text().toStdString(), c.Text);
            QCOMPARE(box->isChecked(), c.Checked);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            QCOMPARE(edit->text().toStdString(), c.Text);
        if (auto* button = qobject_cast<QPushButton*>(widget))
            QCOMPARE(button->text().toStdString(), c.Text);
    }
    QCOMPARE(w.form->Widget("pb")->size(), QSize(512, 512));
    QCOMPARE(w.form->Widget("pbStat")->size(), QSize(513, 140));
    QCOMPARE(w.form->Widget("pbBestDna")->size(), QSize(234, 82));
    // The help text is already loaded while its box is still hidden.
    QVERIFY(!w.W<QPlainTextEdit>("Memo1")->isVisible());
    QVERIFY(w.W<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("ЭВОЛЮЦИЯ")));
    QCOMPARE(w.form->Timer1()->interval(), 100);
}

void WindowTest::captionsFitAndControlsDoNotOverlap() {
    Window w;
    const auto widgets = w.form->findChildren<QWidget*>();
    for (QWidget* a : widgets) {
        // The inner parts of a drop-down list are laid out by Qt and are left out. Every widget
        // found here is a descendant of the form, so parentWidget() is not null.
        if (!a->isVisible() || a->parentWidget()->inherits("QComboBox")) continue;
        // The width is enforced only where the widget has a "caption" property; one without it
        // passes even if its hint is wider.
        if (qobject_cast<QLabel*>(a) || qobject_cast<QCheckBox*>(a))
            QVERIFY2(a->sizeHint().width() <= a->width() || a->property("caption").isNull(),
                     qPrintable(Describe(a) + " is cut off"));
        for (QWidget* b : widgets) {
            // Comparing the pointers visits each pair once and skips a widget paired with itself.
            // Geometry is relative to the parent, so only siblings can be compared, and only those
            // directly on the form or in a group box.
            if (a >= b || !b->isVisible() || a->parentWidget() != b->parentWidget() ||
                (a->parentWidget() != w.form.get() && !a->parentWidget()->inherits("QGroupBox")))
                continue;
            QVERIFY2(!a->geometry().intersects(b->geometry()),
                     qPrintable(Describe(a) + " overlaps " + Describe(b)));
        }
    }
}

void WindowTest::startRunsFramesUntilStopped() {
    Window w;
    w.Click("cbScaleAuto");  // every frame stays a displayed one
    QString captionWhileRunning;
    // Starts at the value that fails, so the check below passes only if the timer has really read
    // the widget.
    bool widthEnabledWhileRunning = true;
    // The stop comes once a frame has ended, however slow the machine is.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Iteration is still 0 during the first frame, so a value of 1 means that one frame has
        // ended.
        if (w.world.Iteration < 1) return;
        poll.stop();
        // The values are only stored here and compared after the run. A failing QCOMPARE would
        // return from this lambda before the stopping click, and with the timer already stopped
        // the run would not end.
        captionWhileRunning = w.W<QPushButton>("bStartStop")->text();
        widthEnabledWhileRunning = w.W<QComboBox>("cbWidth")->isEnabled();
        w.Click("bStartStop");
    });
    poll.start();
    // This click returns only when the run is over, because the frames run inside its handler. The
    // timer therefore has to be started before it.
    w.Click("bStartStop");
    QCOMPARE(captionWhileRunning, QStringLiteral("Стоп"));
    QVERIFY(!widthEnabledWhileRunning);
    QCOMPARE(w.W<QPushButton>("bStartStop")->text(), QStringLiteral("Старт"));
    QVERIFY(w.W<QComboBox>("cbWidth")->isEnabled());
    QVERIFY(w.W<QPushButton>("bOpenBg")->isEnabled());
    QVERIFY(w.world.Iteration > 0);
    // The label may group its digits with spaces, and an inner space would make toLongLong return
    // 0.
    QCOMPARE(w.W<QLabel>("laIteration")->text().trimmed().remove(' ').toLongLong(),
             w.world.Iteration);
    QCOMPARE(w.W<QLabel>("laBCount")->text().toInt(), w.world.BlueCount);
    QVERIFY(w.W<QLabel>("laTotalCount")->text().toLongLong() >= w.world.BlueCount);
}

void WindowTest::presetClickedMidRunApplies() {
    Window w;
    int planted = -1;
    // Armed before the start, this fires when the run first lets events through. Both counts are
    // taken within one callback, so the difference is what the preset planted and not what a frame
    // added. The last click ends the run, without which the outer click would not return.
    QTimer::singleShot(0, [&] {
        const int before = w.world.LiveCount;
        w.Click("bPresetTest");
        planted = w.world.LiveCount - before;
        w.Click("bStartStop");
    });
    w.Click("bStartStop");
    QCOMPARE(planted, 852);
    QCOMPARE(w.W<QLineEdit>("eGreenFuelInit")->text(), QStringLiteral("200,0"));
    QCOMPARE(w.W<QLineEdit>("eRedFuelLoss")->text(), QStringLiteral("0,0"));
    QVERIFY(!w.W<QCheckBox>("cbMutateLoop")->isChecked());
    QCOMPARE(w.W<QPushButton>("bStartStop")->text(), QStringLiteral("Старт"));
}

void WindowTest::closingDuringARunEndsItAfterTheFrame() {
    Window w;
    // The odd start value marks a timer that never fired.
    int64_t frameAtClose = -2;
    QTimer::singleShot(20, [&] {
        frameAtClose = w.world.Iteration;
        w.form->close();
    });
    w.Click("bStartStop");
    // Equal numbers mean that no further frame began after the close. The form can still be asked
    // about its state below, since closing hides it and the unique_ptr keeps the object.
    QCOMPARE(w.world.Iteration, frameAtClose);
    QCOMPARE(w.Text("bStartStop"), QStringLiteral("Старт"));
    QVERIFY(!w.form->isVisible());
}

void WindowTest::userInputReachesTheModel() {
    Window w;
    auto* slider = qobject_cast<QSlider*>(w.form->Widget("tbScale"));
    QVERIFY(slider);
    slider->setValue(100);  // as a drag does: the slider emits its change
    QCOMPARE(w.world.VScale, 1.0f);
    QCOMPARE(w.W<QLabel>("lScaleV")->text(), QStringLiteral("*1"));

    auto* edit = w.W<QLineEdit>("eRedFuelInit");
    // With the old text selected, the first key replaces it instead of adding to it. The comma is
    // the decimal sign, and no Enter is needed for the value to reach the world.
    edit->selectAll();
    QTest::keyClicks(edit, "250,0");
    QCOMPARE(w.world.Params.RedFuelInit, 250.0f);

    // A mark that the click on the graph has to wipe; without it a zero could simply be the value
    // that was there before.
    w.world.MassHistory[7][0] = 123.0f;
    QTest::mouseClick(w.form->Widget("pbStat"), Qt::LeftButton, {}, QPoint(100, 70));
    QCOMPARE(w.world.StatX, 1);
    QCOMPARE(w.world.MassHistory[7][0], 0.0f);
}

void WindowTest::clicksPlaceCreaturesAtTheirCells_data() {
    QTest::addColumn<bool>("imageScale");
    QTest::addColumn<int>("cell");
    // Item 3 gives a side of 64 and a mask of 63. At 1:1 the pixel wraps around the field: 300 = 4
    // * 64 + 44, so cell 44. Stretched over 512 pixels it is scaled: 300 * 64 / 512 = 37.5, cut to
    // 37.
    QTest::newRow("1:1 wraps") << false << 44;
    QTest::newRow("stretched") << true << 37;
}

void WindowTest::clicksPlaceCreaturesAtTheirCells() {
    QFETCH(bool, imageScale);
    QFETCH(int, cell);
    Window w;
    w.Choose("cbWidth", 3);
    QCOMPARE(w.world.Params.FieldMask, 63);
    if (imageScale) w.Click("cbImageScale");
    QCOMPARE(w.world.Params.ImageScale, imageScale);
    QWidget* pb = w.form->Widget("pb");

    QTest::mouseClick(pb, Qt::LeftButton, {}, QPoint(300, 300));
    QCOMPARE(w.Count(kKindBlue), 1);
    const Creature& blue = w.Newest(kKindBlue);
    QCOMPARE(blue.CellX, cell);
    QCOMPARE(blue.CellY, cell);
    // Bits 16 to 23 must be clear, while the low byte is held to a range instead of one value.
    QCOMPARE(blue.Color & 0xFF0000u, 0u);
    QVERIFY((blue.Color & 0xFF) >= 100 && (blue.Color & 0xFF) <= 249);

    QTest::mouseClick(pb, Qt::RightButton, {}, QPoint(300, 300));
    QCOMPARE(w.Count(kKindGreen), 1);
    QCOMPARE(w.Newest(kKindGreen).CellX, cell);
    QCOMPARE(w.Newest(kKindGreen).CellY, cell);

    // Neither a left click in pixel column 0 nor a middle click may place anything, so both counts
    // stay at 1.
    QTest::mouseClick(pb, Qt::LeftButton, {}, QPoint(0, 300));
    QTest::mouseClick(pb, Qt::MiddleButton, {}, QPoint(300, 300));
    QCOMPARE(w.Count(kKindBlue), 1);
    QCOMPARE(w.Count(kKindGreen), 1);
}

void WindowTest::dragPlacesOneBluePerMove() {
    Window w;
    w.MouseOnField(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {100, 100});
    for (int x : {110, 120, 130})
        w.MouseOnField(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {x, 100});
    w.MouseOnField(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {130, 100});
    // A move with no button held is mere hovering and must place nothing.
    w.MouseOnField(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {140, 100});
    // One creature from the press at 100 and one from each move at 110, 120 and 130. The newest
    // heads the list, and on the field of 512 cells its cell equals its pixel, 130.
    QCOMPARE(w.Count(kKindBlue), 4);
    QCOMPARE(w.Newest(kKindBlue).CellX, 130);
    QCOMPARE(w.Count(kKindGreen), 0);
}

void WindowTest::brainSwitchLocksTheMemorySteps() {
    Window w;
    w.Choose("cbMemSteps", 4);
    QCOMPARE(w.world.Params.MemSteps, 8);
    // Switching the brain sets the steps to 0 and locks both controls, but the memory box keeps
    // its tick.
    w.Click("cbDNA");
    QCOMPARE(w.W<QComboBox>("cbMemSteps")->currentText(), QStringLiteral("0"));
    QCOMPARE(w.world.Params.MemSteps, 0);
    QVERIFY(!w.W<QCheckBox>("cbMemOn")->isEnabled());
    QVERIFY(w.W<QCheckBox>("cbMemOn")->isChecked());
    QVERIFY(!w.W<QComboBox>("cbMemSteps")->isEnabled());
    // A disabled box ignores the user.
    w.Click("cbMemOn");
    QVERIFY(w.W<QCheckBox>("cbMemOn")->isChecked());

    w.Click("cbDNA");
    // Switching back gives 1 step, not the 8 chosen before: the earlier choice is not remembered.
    QCOMPARE(w.W<QComboBox>("cbMemSteps")->currentText(), QStringLiteral("1"));
    QVERIFY(w.W<QCheckBox>("cbMemOn")->isEnabled());
    QVERIFY(w.W<QComboBox>("cbMemSteps")->isEnabled());
}

void WindowTest::startHidesTheHelp() {
    Window w;
    auto* memo = w.W<QPlainTextEdit>("Memo1");
    w.Click("cbHelp");
    QVERIFY(memo->isVisible());
    // The stop must be queued before the start, whose click returns only once the run has ended.
    QTimer::singleShot(0, [&] { w.Click("bStartStop"); });
    w.Click("bStartStop");
    QVERIFY(!w.W<QCheckBox>("cbHelp")->isChecked());
    QVERIFY(!memo->isVisible());
}

void WindowTest::eatenUnticksGreens() {
    Window w;
    w.Click("cbEaten");
    QVERIFY(w.W<QCheckBox>("cbEaten")->isChecked());
    QVERIFY(!w.W<QCheckBox>("cbGreenOn")->isChecked());
    QVERIFY(!w.world.Params.GreenOn);
    // The second click ticks the greens again without touching their own box.
    w.Click("cbEaten");
    QVERIFY(w.W<QCheckBox>("cbGreenOn")->isChecked());
}

void WindowTest::conversionErrorRaisesOneBox() {
    Window w;
    auto* edit = w.W<QLineEdit>("eGreenAdd");
    // Collects each box raised while the lambda runs as "title|text". Comparing with a list of one
    // entry also catches a second box for the same key.
    const QStringList boxes = BoxesRaisedBy([&] {
        edit->selectAll();
        QTest::keyClicks(edit, "x");
    });
    QCOMPARE(boxes, QStringList{QStringLiteral("Ambrel2|'x' is not a valid floating point value")});
    // The bad text stays in the field for the user to mend; it is not put back to the last good
    // value.
    QCOMPARE(w.Text("eGreenAdd"), QStringLiteral("x"));
}

void WindowTest::exposureRedrawsTheGraphUnlessPainting() {
    Window w;
    const uint32_t marker = 0x00123456;
    // Inside the graph step's dispatch the window's exposure must not redraw.
    ViewsOf(w.world).GraphView.Fill(marker);
    w.world.Painting = true;
    // Hiding and showing again makes the platform expose the window anew, and the short wait after
    // it lets the pending paint events run before the pixel is read.
    w.form->hide();
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QTest::qWait(50);
    QCOMPARE(ViewsOf(w.world).GraphView.At(512, 0), marker);
    // Otherwise exposing the window redraws the graph in full (black first).
    w.world.Painting = false;
    w.form->hide();
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QTest::qWait(50);
    QCOMPARE(ViewsOf(w.world).GraphView.At(512, 0), 0u);
}

void WindowTest::openPictureDialogLoadsTheChosenFile() {
    Window w;
    const QString file = w.dir.filePath("bars32.bmp");
    QVERIFY(QFile::copy(QStringLiteral(AMBREL_SOURCE_DIR "/assets/bars32.bmp"), file));
    QString filter;
    QTimer chooser;
    chooser.setInterval(5);
    // The click below blocks inside the modal dialog, so the dialog is answered from a timer.
    // Until it is up there is no active modal widget, and the tick just waits for the next one.
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        filter = dialog->nameFilters().join(";");
        dialog->selectFile(file);
        // accept() is protected in QFileDialog but public in QDialog, so the cast makes it
        // callable. It is virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    chooser.start();
    w.Click("bOpenBg");
    QCOMPARE(filter, QStringLiteral("Bitmaps (*.bmp)"));
    // The small picture lands in the top-left corner (a furrow of blue 200 at column 8).
    QCOMPARE(w.world.Bg.At(8, 0), 200u);
    QCOMPARE(w.world.Bg.At(0, 0), 0u);
}

void WindowTest::rendersTheWholeWindow() {
    Window w;
    QTest::mouseClick(w.form->Widget("pb"), Qt::LeftButton, {}, QPoint(50, 60));
    ViewsOf(w.world).FieldView.At(50, 60) = 0x00123456;  // stands for a blit of the new creature
    const QString path = w.dir.filePath("view.png");
    std::string error;
    QVERIFY2(RenderWindowToPng(*w.model, path.toStdString(), error), error.c_str());
    const QImage image(path);
    QCOMPARE(image.size(), QSize(TForm1::kDesignedWidth, TForm1::kDesignedHeight));
    // The field's picture starts 8 pixels from the left and top edges. The mask drops the alpha
    // byte that QImage keeps in the top 8 bits.
    QCOMPARE(image.pixel(8 + 50, 8 + 60) & 0xFFFFFFu, 0x123456u);
    const Picture& bg = ViewsOf(w.world).FieldView;
    // A second pixel away from the mark, so that a picture showing only the mark would not pass.
    QCOMPARE(image.pixel(8 + 200, 8 + 300) & 0xFFFFFFu, bg.At(200, 300) & 0xFFFFFFu);
    // The snapshot leaves the live window's hooks in place.
    QVERIFY(w.model->ChangedHook);
    // A click shows that the live window still answers after the snapshot.
    w.Click("cbTrace");
    QVERIFY(w.W<QCheckBox>("cbTrace")->isChecked());
}

// Supplies main() with the application object. The moc output is included after it because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(WindowTest)
#include "window_qttest.moc"
