/*
 * Shows the engine's field view in a window of its own, enlarged or reduced by a whole factor and
 * centred on black. FieldPlacement computes the factor and target square, and painting and mouse
 * input both use it, so a click reaches the pixel drawn under it. Mouse events go to the same
 * model as the main form's, and a callback in ViewsRefreshed keeps the picture current.
 * InstallFieldWindow ties the window to a menu item.
 */
#include "window/QtFieldWindow.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <optional>

#include "control/ControlModel.h"
#include "display/Views.h"
#include "window/QtMainWindow.h"
#include "window/QtPaintBox.h"
#include "window/Unit1.h"

namespace ambrel {
namespace {

constexpr int kMinimumSide = 128;

// Rounds toward minus infinity, so that points left of or above the view map
// to negative pixels rather than to pixel 0.
int FloorDiv(int a, int b) {
    // Needs b > 0. With b = 3, -1 and -3 give -1 and -4 gives -2, where plain division would turn
    // -1 into 0.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

FieldPlacement FieldPlacement::For(QSize area) {
    FieldPlacement p;
    // At least 1, since the reducing branch divides by it.
    const int side = std::max(1, std::min(area.width(), area.height()));
    int shown = kViewSide;
    if (side >= kViewSide) {
        p.Magnify = side / kViewSide;
        shown = kViewSide * p.Magnify;
    } else {
        // Both divisions round up. The first keeps the result within side, the second keeps the
        // last partial step: a side of half kViewSide gives Reduce 2, and one pixel less gives 3.
        // Enlarging rounds down instead, so 2.5 times kViewSide gives Magnify 2.
        p.Reduce = (kViewSide + side - 1) / side;
        shown = (kViewSide + p.Reduce - 1) / p.Reduce;
    }
    p.Target = QRect((area.width() - shown) / 2, (area.height() - shown) / 2, shown, shown);
    return p;
}

// The result is not clamped: a point outside the target maps to a pixel outside the view, negative
// to the left or above.
QPoint FieldPlacement::ToView(QPoint point) const {
    const QPoint inside = point - Target.topLeft();
    if (Magnify > 1) return {FloorDiv(inside.x(), Magnify), FloorDiv(inside.y(), Magnify)};
    return {inside.x() * Reduce, inside.y() * Reduce};
}

FieldWindow::FieldWindow(TForm1& form, QWidget* parent) : QWidget(parent, Qt::Window), form_(form) {
    setWindowTitle(QStringLiteral("Поле в отдельном окне"));
    setWindowIcon(form.windowIcon());
    // Qt then does not erase the background, so paintEvent must fill the whole area, borders
    // included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(kMinimumSide, kMinimumSide);
    resize(2 * kViewSide, 2 * kViewSide);
    // The form keeps this callback even after the window is gone; QPointer turns null then, and
    // the call does nothing.
    form_.ViewsRefreshed.push_back([self = QPointer<FieldWindow>(this)] {
        if (self && self->isVisible()) self->update();
    });
}

void FieldWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const Picture& view = ViewsOf(form_.Model().Engine()).FieldView;
    if (view.Empty()) return;
    const FieldPlacement p = Placement();
    // Pixel words are 0x00RRGGBB, the layout of Format_RGB32.
    const QImage surface(reinterpret_cast<const uchar*>(view.Words().data()), view.Width(),
                         view.Height(), view.Width() * 4, QImage::Format_RGB32);
    if (p.Reduce > 1) {
        // Every Reduce-th pixel of every Reduce-th row: the pixel the mouse addresses.
        QImage reduced(p.Target.size(), QImage::Format_RGB32);
        for (int y = 0; y < reduced.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(surface.constScanLine(y * p.Reduce));
            auto* to = reinterpret_cast<QRgb*>(reduced.scanLine(y));
            for (int x = 0; x < reduced.width(); ++x) to[x] = from[x * p.Reduce];
        }
        painter.drawImage(p.Target.topLeft(), reduced);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Translating before scaling keeps the offset in window pixels; the other order would multiply
    // it by Magnify.
    painter.translate(p.Target.topLeft());
    painter.scale(p.Magnify, p.Magnify);
    painter.drawImage(0, 0, surface);
}

// The same calls as pb's own handlers make, at the pixel of pb under the mouse.
void FieldWindow::mousePressEvent(QMouseEvent* event) {
    const auto button = ButtonOf(event->button());
    if (!button) return;
    const QPoint at = Placement().ToView(event->position().toPoint());
    form_.Model().MouseDown(*button, at.x(), at.y());
    form_.RefreshViews();
}

void FieldWindow::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton) return;
    const QPoint at = Placement().ToView(event->position().toPoint());
    form_.Model().MouseMove(at.x(), at.y());
    form_.RefreshViews();
}

void FieldWindow::mouseReleaseEvent(QMouseEvent*) {
    form_.Model().MouseUp();
}

void InstallFieldWindow(MainWindow& window) {
    QAction* action = window.ViewMenu()->addAction(QStringLiteral("Поле в отдельном окне"));
    action->setObjectName(QStringLiteral("actionFieldWindow"));
    action->setCheckable(true);
    // The main window owns the field window and deletes it.
    auto* field = new FieldWindow(window.Form(), &window);
    field->setObjectName(QStringLiteral("FieldWindow"));
    field->hide();  // shown only from the menu, not with the main window
    QObject::connect(action, &QAction::toggled, field, [field](bool on) {
        field->setVisible(on);
        if (on) field->raise();
    });
    // Closing the view unticks its menu item; closing the main window closes the view.
    class Closer : public QObject {
      public:
        Closer(QAction* action, QWidget* field, QObject* parent)
            : QObject(parent), action_(action), field_(field) {}
        // Watches both windows and returns false, so the close itself goes ahead. Closing the main
        // window closes the field, whose own close event comes back here and unticks the item;
        // that in turn hides the field through toggled.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Close) return false;
            if (watched == field_)
                action_->setChecked(false);
            else
                field_->close();
            return false;
        }

      private:
        QAction* action_;
        QWidget* field_;
    };
    // Owned by the field it watches, so the filter lives exactly as long as field_ is valid.
    auto* closer = new Closer(action, field, field);
    field->installEventFilter(closer);
    window.installEventFilter(closer);
}

}  // namespace ambrel
