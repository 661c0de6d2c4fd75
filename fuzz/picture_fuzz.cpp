// Any bytes as a background picture, through the adapter the program uses.
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "environment/BackgroundBmp.h"
#include "platform/QtImageIO.h"

namespace {

// Qt's own reporting must never reach the user outside the message path.
void TrapOnQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    std::fprintf(stderr, "Qt printed: %s\n", text.toLocal8Bit().constData());
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = (qInstallMessageHandler(TrapOnQtMessage), true);
    (void)installed;
    // A few bytes of run-length data may claim a gigabyte of pixels; those
    // stress only the memory, so the checker sees them and the decoder not.
    ambrel::BmpShape shape;
    std::string reason;
    const bool wellFormed = ambrel::CheckBmp(data, size, shape, reason);
    if (wellFormed && int64_t(shape.Width) * shape.Height > (int64_t(1) << 22)) return 0;
    ambrel::QtImageDecoder decoder;
    ambrel::Picture picture;
    std::string error;
    if (!decoder.DecodeBytes(data, size, "fuzz.bmp", picture, error)) return 0;
    // What the checker promised is what came out, the same every time.
    if (!wellFormed || picture.Width() != shape.Width || picture.Height() != shape.Height)
        __builtin_trap();
    ambrel::Picture again;
    if (!decoder.DecodeBytes(data, size, "fuzz.bmp", again, error)) __builtin_trap();
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.At(x, y) > 0x00FFFFFFu || picture.At(x, y) != again.At(x, y))
                __builtin_trap();
    return 0;
}
