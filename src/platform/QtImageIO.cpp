#include "platform/QtImageIO.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>
#include <vector>

#include "core/SafeFile.h"
#include "environment/Background.h"
#include "environment/BackgroundBmp.h"

namespace ambrel {
namespace {

// The largest bitmap accepted: 16384 x 16384 pixels of 32 bits and a header.
constexpr size_t kMaxPictureFileBytes = size_t(kMaxBackgroundSide) * kMaxBackgroundSide * 4 + 65536;
// Qt refuses images above its allocation limit with a warning on stderr; the
// size is checked here before Qt sees the file, so the limit only has to
// admit the largest picture accepted (1 GiB of pixels).
constexpr int kAllocationLimitMb = 1100;

std::string CannotRead(const std::string& name, const std::string& reason) {
    return "Cannot read picture '" + name + "': " + reason;
}

// Pixels that run-length data skipped are black rather than whatever the
// decoder's buffer held; channels narrower than 8 bits span 0..255.
void Complete(const BmpShape& shape, Picture& out) {
    const bool widen =
        shape.ChannelBits[0] < 8 || shape.ChannelBits[1] < 8 || shape.ChannelBits[2] < 8;
    if (shape.Written.empty() && !widen) return;
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            uint32_t& word = out.At(x, y);
            if (!shape.Written.empty() &&
                !shape.Written[size_t(y) * size_t(out.Width()) + size_t(x)])
                word = 0;
            if (!widen) continue;
            const uint32_t r = WidenChannel(uint8_t(word >> 16), shape.ChannelBits[0]);
            const uint32_t g = WidenChannel(uint8_t(word >> 8), shape.ChannelBits[1]);
            const uint32_t b = WidenChannel(uint8_t(word), shape.ChannelBits[2]);
            word = r << 16 | g << 8 | b;
        }
}

}  // namespace

bool QtImageDecoder::Decode(const std::string& path, Picture& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (const int code = ReadFileBytes(path, bytes, kMaxPictureFileBytes)) {
        error = code == kFileTooLarge ? CannotRead(path, "the file is too large for a picture")
                                      : FileErrorText(code);
        return false;
    }
    return DecodeBytes(bytes.data(), bytes.size(), path, out, error);
}

bool QtImageDecoder::DecodeBytes(const uint8_t* data, size_t size, const std::string& name,
                                 Picture& out, std::string& error) {
    BmpShape shape;
    std::string reason;
    if (!CheckBmp(data, size, shape, reason)) {
        error = reason.rfind("Picture too large", 0) == 0 ? reason : CannotRead(name, reason);
        return false;
    }
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    // The format is known: asking every image plugin about it would load them
    // all, a few milliseconds at each start.
    reader.setAutoDetectImageFormat(false);
    if (QImageReader::allocationLimit() != 0 &&
        QImageReader::allocationLimit() < kAllocationLimitMb)
        QImageReader::setAllocationLimit(kAllocationLimitMb);
    QImage image = reader.read();
    if (image.isNull()) {
        error = CannotRead(name, reader.errorString().toStdString());
        return false;
    }
    if (image.width() != shape.Width || image.height() != shape.Height) {
        error = CannotRead(name, "the decoder disagrees about the picture's size");
        return false;
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    out.Reset(image.width(), image.height(), 0);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        uint32_t* target = out.Row(y);
        for (int x = 0; x < width; ++x) target[x] = line[x] & 0x00FFFFFFu;
    }
    Complete(shape, out);
    return true;
}

bool QtImageWriter::Write(const std::string& path, const Picture& picture, std::string& error) {
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < picture.Width(); ++x) line[x] = 0xFF000000u | picture.At(x, y);
    }
    // Encoded in memory first, so the file on disk is written whole or not at all.
    const QString format = QString::fromStdString(path).section('.', -1).toLower();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format.toLatin1().constData())) {
        error = "Cannot write picture '" + path + "'";
        return false;
    }
    if (const int code = WriteFileAtomically(path, encoded.constData(), size_t(encoded.size()))) {
        error = "Cannot write picture '" + path + "': " + FileErrorText(code);
        return false;
    }
    return true;
}

}  // namespace ambrel
