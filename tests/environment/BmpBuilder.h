#pragma once
// Small bitmap files made in code, well-formed or deliberately damaged.
#include <cstdint>
#include <string>
#include <vector>

namespace ambrel::testing {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

struct BmpSpec {
    int32_t Width = 4;
    int32_t Height = 4;
    uint16_t Bits = 24;
    uint32_t Compression = 0;
    uint32_t ColoursUsed = 0;       // 0: the full palette for <= 8 bits
    std::vector<uint32_t> Palette;  // 0x00RRGGBB
    std::vector<uint32_t> Masks;    // red, green, blue after a 40-byte header
    Bytes Pixels;                   // as stored, rows padded
};

// File header, 40-byte info header, masks, palette, pixels.
inline Bytes MakeBmp(const BmpSpec& s) {
    const size_t header = 14 + 40 + 4 * s.Masks.size() + 4 * s.Palette.size();
    Bytes b(header, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(header + s.Pixels.size()));
    Put32(b, 10, uint32_t(header));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(s.Width));
    Put32(b, 22, uint32_t(s.Height));
    Put16(b, 26, 1);
    Put16(b, 28, s.Bits);
    Put32(b, 30, s.Compression);
    Put32(b, 34, uint32_t(s.Pixels.size()));
    Put32(b, 46, s.ColoursUsed);
    size_t at = 54;
    for (uint32_t m : s.Masks) Put32(b, at, m), at += 4;
    for (uint32_t c : s.Palette) Put32(b, at, c), at += 4;
    b.insert(b.end(), s.Pixels.begin(), s.Pixels.end());
    return b;
}

inline size_t Stride(int width, int bits) {
    return (size_t(width) * size_t(bits) + 31) / 32 * 4;
}

// A 24-bit picture whose pixel (x, y) is colour(x, y), rows bottom-up.
template <typename F>
BmpSpec Rgb24(int w, int h, F colour) {
    BmpSpec s;
    s.Width = w;
    s.Height = h;
    s.Pixels.assign(Stride(w, 24) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = &s.Pixels[Stride(w, 24) * size_t(h - 1 - y) + 3 * size_t(x)];
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
    return s;
}

// A 16-bit picture of one pixel word, with the given masks (none: 5-5-5).
inline BmpSpec Rgb16(uint16_t word, std::vector<uint32_t> masks) {
    BmpSpec s;
    s.Width = 1;
    s.Height = 1;
    s.Bits = 16;
    s.Compression = masks.empty() ? 0 : 3;
    s.Masks = std::move(masks);
    s.Pixels = {uint8_t(word), uint8_t(word >> 8), 0, 0};
    return s;
}

}  // namespace ambrel::testing
