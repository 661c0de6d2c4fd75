// Draws the program's icon at every size the desktop asks for, from the same
// 64-unit design as assets/icons/ambrel2.svg (the scalable copy, kept by hand).
// Build: cmake --build build --target ambrel2_make_icon; run: build/ambrel2_make_icon assets/icons
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

void DrawIcon(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x00, 0x28));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 8, 8);
    // The band spans the plate's full width, and at heights 40 to 46 it stays clear of the rounded
    // corners, which begin at 54.
    p.fillRect(QRectF(2, 40, 60, 6), QColor(0x00, 0x00, 0x64));
    const QPointF plants[] = {{10, 12}, {18, 44}, {28, 24}, {44, 10}, {52, 40},
                              {38, 54}, {8, 30},  {54, 22}, {24, 54}};
    for (QPointF at : plants) p.fillRect(QRectF(at, QSizeF(4, 4)), QColor(0x00, 0xff, 0x00));
    p.fillRect(QRectF(40, 30, 6, 6), QColor(0x3c, 0x78, 0xff));
    p.fillRect(QRectF(18, 18, 6, 6), QColor(0x78, 0x50, 0xe6));
    p.fillRect(QRectF(30, 42, 6, 6), QColor(0xc0, 0x3c, 0xb4));
    // Without this the ring would be filled with the plate's colour and hide the square inside it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.5));
    // Centred on the square drawn at (40, 30): half its side of 6 added gives (43, 33).
    p.drawEllipse(QPointF(43, 33), 11, 11);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ambrel2_make_icon FOLDER\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    for (int side : {16, 32, 48, 64, 128, 256}) {
        QImage image(side, side, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the area outside the plate is never painted.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 64 units to the picture: at side 16 the factor is 0.25, so the 60-unit plate
        // covers 15 pixels.
        painter.scale(side / 64.0, side / 64.0);
        DrawIcon(painter);
        // Finishes the drawing before the image is saved.
        painter.end();
        const QString path =
            QString("%1/ambrel2-%2.png").arg(QString::fromLocal8Bit(argv[1])).arg(side);
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
