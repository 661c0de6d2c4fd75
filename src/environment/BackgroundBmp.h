#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ambrel {

// What a well-formed bitmap file promises about its pixels, found before any
// decoder touches it, so that a decoder never leaves a pixel unwritten.
struct BmpShape {
    int Width = 0;
    int Height = 0;  // rows, whatever the file's row order
    int BitsPerPixel = 0;
    int ChannelBits[3] = {8, 8, 8};  // red, green, blue
    // Run-length files may skip pixels (delta and early line ends); those are
    // 0 here, written ones 1, row 0 at the top. Empty when every pixel is set.
    std::vector<uint8_t> Written;
};

// Checks the file's structure: signature, header, sizes, colour masks, the
// palette, that every pixel byte is present and every palette index inside
// the palette, and run-length data step by step. On failure returns false
// and the reason in words.
bool CheckBmp(const uint8_t* data, size_t size, BmpShape& shape, std::string& reason);

// Widens a channel of `bits` bits that a decoder placed in the top bits of a
// byte to the full 0..255 range (31 of 5 bits gives 255, not 248).
uint8_t WidenChannel(uint8_t decoded, int bits);

}  // namespace ambrel
