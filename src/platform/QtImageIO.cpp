#include "platform/QtImageIO.h"

#include <QImage>
#include <QImageReader>
#include <QString>

namespace ambrel {

bool QtImageDecoder::Decode(const std::string& path, Picture& out, std::string& error) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > 16384 || size.height() > 16384)) {
        error = "Picture too large: " + std::to_string(size.width()) + " x " +
                std::to_string(size.height()) + " pixels (at most 16384 a side)";
        return false;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        error = "Cannot read picture '" + path + "': " + reader.errorString().toStdString();
        return false;
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    out.Reset(image.width(), image.height(), 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) out.At(x, y) = line[x] & 0x00FFFFFFu;
    }
    return true;
}

bool QtImageWriter::Write(const std::string& path, const Picture& picture, std::string& error) {
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < picture.Width(); ++x) line[x] = 0xFF000000u | picture.At(x, y);
    }
    if (!image.save(QString::fromStdString(path))) {
        error = "Cannot write picture '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace ambrel
