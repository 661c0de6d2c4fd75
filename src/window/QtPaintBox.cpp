/*
 * Draws a Picture it does not own and forwards mouse events to optional callbacks. The picture is
 * held by reference and must outlive the box; a callback left unset is skipped.
 */
#include "window/QtPaintBox.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <optional>

namespace ambrel {

std::optional<MouseButton> ButtonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return MouseButton::Left;
        case Qt::RightButton:
            return MouseButton::Right;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        default:
            return std::nullopt;
    }
}

QtPaintBox::QtPaintBox(const Picture& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
    // The surface covers the whole box, so nothing under it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The QImage only wraps the picture's words, in rows of Width() * 4 bytes, so they must stay in
// place until drawImage returns. An empty picture needs the black fill because Qt does not clear
// an opaque box first.
void QtPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.Empty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Pixel words are 0x00RRGGBB, the layout of Format_RGB32, whose top byte Qt ignores.
    const QImage surface(reinterpret_cast<const uchar*>(picture_.Words().data()), picture_.Width(),
                         picture_.Height(), picture_.Width() * 4, QImage::Format_RGB32);
    painter.drawImage(0, 0, surface);
}

void QtPaintBox::mousePressEvent(QMouseEvent* event) {
    const auto button = ButtonOf(event->button());
    const QPoint at = event->position().toPoint();
    if (button && OnMouseDown) OnMouseDown(*button, at.x(), at.y());
}

// Qt keeps sending moves to the widget where the button went down, so during a drag the
// coordinates can be negative or beyond the box.
void QtPaintBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->buttons() != Qt::NoButton && OnMouseMove) OnMouseMove(at.x(), at.y());
}

// OnMouseUp runs for any button, even one that ButtonOf does not map, and comes before OnClick.
void QtPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp) OnMouseUp();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        OnClick)
        OnClick();
}

}  // namespace ambrel
