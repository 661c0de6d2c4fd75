#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "core/MouseButton.h"
#include "core/Picture.h"

namespace ambrel {

// The engine's button for a Qt one; none for the others (back, forward...).
std::optional<MouseButton> ButtonOf(Qt::MouseButton button);

// A paint box that shows one of the engine's surfaces 1:1 and reports the
// mouse in its own pixels. It keeps no copy: every paint reads the picture.
class QtPaintBox : public QWidget {
  public:
    QtPaintBox(const Picture& picture, QWidget* parent);

    std::function<void(MouseButton, int, int)> OnMouseDown;
    std::function<void(int, int)> OnMouseMove;  // only while a button is held
    std::function<void()> OnMouseUp;
    std::function<void()> OnClick;  // press and release of the left button inside

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    const Picture& picture_;
};

}  // namespace ambrel
