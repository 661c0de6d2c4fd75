#pragma once
#include <QRect>
#include <QWidget>

namespace ambrel {

class MainWindow;
class TForm1;

// Where the 512-pixel field view lands in an area: magnified by a whole
// factor, or reduced by a whole divisor when the area is smaller, centred.
struct FieldPlacement {
    int Magnify = 1;
    int Reduce = 1;
    QRect Target;  // the scaled view inside the area

    static FieldPlacement For(QSize area);
    // The pixel of pb under a point of the area; outside the view the result
    // lies outside 0..511, where pb places nothing either.
    QPoint ToView(QPoint point) const;
};

// A second, resizable view of the field view pb, pixel for pixel
// (nearest-neighbour); the mouse places creatures exactly as on pb.
class FieldWindow : public QWidget {
    Q_OBJECT

  public:
    explicit FieldWindow(TForm1& form, QWidget* parent = nullptr);
    FieldPlacement Placement() const { return FieldPlacement::For(size()); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TForm1& form_;
};

// Adds "Поле в отдельном окне" to the window's view menu.
void InstallFieldWindow(MainWindow& window);

}  // namespace ambrel
