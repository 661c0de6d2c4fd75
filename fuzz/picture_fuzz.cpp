// Any bytes as a background picture, through the adapter the program uses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "environment/BackgroundBmp.h"
#include "platform/QtImageIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ambrel::QtImageDecoder decoder;
    ambrel::Picture picture;
    std::string error;
    if (!decoder.DecodeBytes(data, size, "fuzz.bmp", picture, error)) return 0;
    // What the checker promised is what came out.
    ambrel::BmpShape shape;
    std::string reason;
    if (!ambrel::CheckBmp(data, size, shape, reason) || picture.Width() != shape.Width ||
        picture.Height() != shape.Height)
        __builtin_trap();
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.At(x, y) > 0x00FFFFFFu) __builtin_trap();
    return 0;
}
