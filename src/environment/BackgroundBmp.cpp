/*
 * Checks a whole BMP held in memory without turning it into colours. CheckBmp runs the stages in
 * order, header, format, masks, palette, then pixel data, and each relies on the bounds proved by
 * those before it. The first failure sets the reason and returns false; on success BmpShape holds
 * the size, the depth, the channel widths and a map of written pixels where run-length data left
 * gaps. WidenChannel stands apart and rescales narrow channel values to 8 bits.
 */
#include "environment/BackgroundBmp.h"

#include <bit>

#include "environment/Background.h"

namespace ambrel {
namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// Built byte by byte, low byte first, so neither alignment nor the host's byte order matters; the
// caller checks the bounds.
uint32_t U16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t U32(const uint8_t* p) {
    return U16(p) | U16(p + 2) << 16;
}

bool Fail(std::string& reason, std::string text) {
    reason = std::move(text);
    return false;
}

// A colour mask is one run of set bits.
bool ContiguousMask(uint32_t mask) {
    // Zero must go first, as it would shift by 32, which is undefined. 0x7C00 shifts down to 0x1F,
    // and 0x1F & 0x20 is 0, so it passes; 0x0500 becomes 5, and 5 & 6 is 4, so it fails.
    if (mask == 0) return false;
    const uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

struct Header {
    size_t DibSize = 0;
    // Wide enough to negate even the lowest 32-bit height; a negative height means rows stored
    // top-down.
    int64_t Width = 0, Height = 0;
    uint32_t Planes = 0, Bits = 0, Compression = 0, ColoursUsed = 0;
    size_t PaletteEntry = 4;
};

bool ReadHeader(const uint8_t* data, size_t size, Header& h, std::string& reason) {
    // 14 bytes of file header and the 4-byte size field, the least that lets DibSize be read.
    if (size < 18) return Fail(reason, "the file is too short for a bitmap header");
    if (data[0] != 'B' || data[1] != 'M') return Fail(reason, "not a BMP file");
    h.DibSize = U32(data + 14);
    if (h.DibSize != 12 && h.DibSize != 40 && h.DibSize != 52 && h.DibSize != 56 &&
        h.DibSize != 108 && h.DibSize != 124)
        return Fail(reason, "unknown bitmap header size " + std::to_string(h.DibSize));
    if (14 + h.DibSize > size) return Fail(reason, "the bitmap header is cut short");
    const uint8_t* p = data + 18;
    // The short header has unsigned 16-bit sides and 3-byte palette entries. Compression and
    // ColoursUsed stay 0: plain pixels and a full palette.
    if (h.DibSize == 12) {
        h.Width = U16(p);
        h.Height = U16(p + 2);
        h.Planes = U16(p + 4);
        h.Bits = U16(p + 6);
        h.PaletteEntry = 3;
        return true;
    }
    h.Width = int32_t(U32(p));
    h.Height = int32_t(U32(p + 4));
    h.Planes = U16(p + 8);
    h.Bits = U16(p + 10);
    h.Compression = U32(p + 12);
    h.ColoursUsed = U32(p + 28);
    return true;
}

bool CheckFormat(const Header& h, std::string& reason) {
    if (h.Width <= 0 || h.Height == 0) return Fail(reason, "the picture has no pixels");
    // The side limit also keeps the later size products small: 16384 x 16384 at 32 bits is 2^30
    // bytes.
    const int64_t rows = h.Height < 0 ? -h.Height : h.Height;
    if (h.Width > kMaxBackgroundSide || rows > kMaxBackgroundSide)
        return Fail(reason, "Picture too large: " + std::to_string(h.Width) + " x " +
                                std::to_string(rows) + " pixels (at most 16384 a side)");
    if (h.Planes != 1)
        return Fail(reason, "a bitmap has one plane, not " + std::to_string(h.Planes));
    const uint32_t b = h.Bits;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        return Fail(reason, std::to_string(b) + " bits per pixel is not a bitmap depth");
    const bool ok = h.Compression == kRgb || (h.Compression == kRle8 && b == 8) ||
                    (h.Compression == kRle4 && b == 4) ||
                    (h.Compression == kBitFields && (b == 16 || b == 32));
    if (!ok)
        return Fail(reason, "compression " + std::to_string(h.Compression) + " with " +
                                std::to_string(b) + " bits per pixel is not supported");
    if ((h.Compression == kRle8 || h.Compression == kRle4) && h.Height < 0)
        return Fail(reason, "run-length pictures cannot be stored top-down");
    return true;
}

// Reads the masks of a bit-field file; `end` moves past masks that follow a
// 40-byte header.
bool ReadMasks(const uint8_t* data, size_t size, const Header& h, size_t& end, BmpShape& shape,
               std::string& reason) {
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (h.Bits != 16) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (h.Compression == kBitFields) {
        // After a 40-byte header the masks are extra bytes at offset 54; longer headers contain
        // them at that same offset, so one read serves both.
        if (h.DibSize == 40) {
            if (end + 12 > size) return Fail(reason, "the colour masks are cut short");
            end += 12;
        }
        for (int i = 0; i < 3; ++i) masks[i] = U32(data + 54 + 4 * i);
        const uint32_t limit = h.Bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (int i = 0; i < 3; ++i)
            if (!ContiguousMask(masks[i]) || masks[i] > limit)
                return Fail(reason, "a colour mask is empty or broken");
        if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]))
            return Fail(reason, "the colour masks overlap");
    }
    // Each mask is a single run, so its bit count is the channel's width: 0xF800, 0x07E0 and
    // 0x001F give 5, 6 and 5.
    for (int i = 0; i < 3; ++i) shape.ChannelBits[i] = std::popcount(masks[i]);
    return true;
}

class PixelIndexCheck {
  public:
    explicit PixelIndexCheck(uint32_t colours) : colours_(colours) {}
    bool Ok(uint32_t index) const { return index < colours_; }

  private:
    uint32_t colours_;
};

bool CheckRawPixels(const uint8_t* pixels, const Header& h, int width, int rows,
                    const PixelIndexCheck& palette, std::string& reason) {
    if (h.Bits > 8) return true;
    // Rows are padded to 4 bytes: 10 pixels of 4 bits are 40 bits, which take 8 bytes.
    const size_t stride = (size_t(width) * h.Bits + 31) / 32 * 4;
    const uint32_t perByte = 8 / h.Bits, mask = (1u << h.Bits) - 1;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = pixels + stride * size_t(y);
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1
            // by 0.
            const uint32_t shift = 8 - h.Bits * (uint32_t(x) % perByte + 1);
            if (!palette.Ok((row[uint32_t(x) / perByte] >> shift) & mask))
                return Fail(reason, "a pixel names a colour beyond the palette");
        }
    }
    return true;
}

// Walks run-length data as a decoder would, marking the pixels it writes.
bool CheckRunLength(const uint8_t* p, const uint8_t* end, const Header& h, BmpShape& shape,
                    const PixelIndexCheck& palette, std::string& reason) {
    const int width = shape.Width, rows = shape.Height;
    const bool four = h.Compression == kRle4;
    std::vector<uint8_t> written(size_t(width) * size_t(rows), 0);
    int64_t x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](uint32_t index) {
        if (!palette.Ok(index)) return Fail(reason, "a pixel names a colour beyond the palette");
        if (x >= width || y >= rows)
            return Fail(reason, "run-length data runs outside the picture");
        // The map runs from the top row down, so y is flipped.
        written[size_t(rows - 1 - y) * size_t(width) + size_t(x)] = 1;
        ++x;
        return true;
    };
    while (true) {
        if (end - p < 2) return Fail(reason, "run-length data ends without its end mark");
        const uint32_t count = p[0], value = p[1];
        p += 2;
        // An encoded run. In 4-bit data the two halves of the value alternate, high half first:
        // count 5 with 0x12 writes 1, 2, 1, 2, 1.
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i)
                if (!put(four ? (i % 2 ? value & 15 : value >> 4) : value)) return false;
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (end - p < 2) return Fail(reason, "run-length data ends inside a jump");
            x += p[0], y += p[1];
            p += 2;
            // Landing exactly on the right or top edge is allowed, since nothing is written until
            // put checks the position.
            if (x > width || y > rows) return Fail(reason, "a run-length jump leaves the picture");
        } else {
            // Literal pixels, padded to an even number of bytes: 5 pixels take 3 bytes at 4 bits
            // and 5 at 8 bits, stored as 4 and 6.
            const size_t bytes = four ? (value + 1) / 2 : value;
            const size_t padded = (bytes + 1) / 2 * 2;
            if (size_t(end - p) < padded) return Fail(reason, "run-length data is cut short");
            for (uint32_t i = 0; i < value; ++i)
                if (!put(four ? (i % 2 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i])) return false;
            p += padded;
        }
    }
    // The map is kept only if some pixel was skipped; after success an empty Written means there
    // are no gaps.
    for (uint8_t w : written)
        if (!w) {
            shape.Written = std::move(written);
            break;
        }
    return true;
}

}  // namespace

bool CheckBmp(const uint8_t* data, size_t size, BmpShape& shape, std::string& reason) {
    // Clears what an earlier call left. A failed check may leave the shape partly filled, so it
    // counts only when true is returned.
    shape = BmpShape{};
    Header h;
    if (!ReadHeader(data, size, h, reason) || !CheckFormat(h, reason)) return false;
    shape.Width = int(h.Width);
    shape.Height = int(h.Height < 0 ? -h.Height : h.Height);
    shape.BitsPerPixel = int(h.Bits);

    // Moves past the masks and then the palette, so that the pixel offset can be held against the
    // end of both.
    size_t headerEnd = 14 + h.DibSize;
    if (!ReadMasks(data, size, h, headerEnd, shape, reason)) return false;
    uint32_t colours = 0;
    if (h.Bits <= 8) {
        const uint32_t most = 1u << h.Bits;
        // Zero means the full palette. With a 12-byte header and 8 bits, 256 entries of 3 bytes
        // move headerEnd from 26 to 794.
        colours = h.ColoursUsed == 0 ? most : h.ColoursUsed;
        if (colours > most)
            return Fail(reason, "a palette of " + std::to_string(colours) + " colours for " +
                                    std::to_string(h.Bits) + "-bit pixels");
        headerEnd += size_t(colours) * h.PaletteEntry;
        if (headerEnd > size) return Fail(reason, "the palette is cut short");
    }
    const uint64_t offset = U32(data + 10);
    if (offset < headerEnd) return Fail(reason, "the pixel data overlaps the header or palette");
    if (offset >= size) return Fail(reason, "the pixel data begins beyond the end of the file");

    const PixelIndexCheck palette(colours);
    // Run-length data has no size known beforehand, so its walk checks the end at each step.
    if (h.Compression == kRle8 || h.Compression == kRle4)
        return CheckRunLength(data + offset, data + size, h, shape, palette, reason);
    const uint64_t stride = (uint64_t(shape.Width) * h.Bits + 31) / 32 * 4;
    const uint64_t needed = stride * uint64_t(shape.Height);
    // The offset is already known to be below size, so the subtraction cannot wrap.
    if (size - offset < needed)
        return Fail(reason, "the pixel data ends early (" + std::to_string(size - offset) + " of " +
                                std::to_string(needed) + " bytes)");
    return CheckRawPixels(data + offset, h, shape.Width, shape.Height, palette, reason);
}

uint8_t WidenChannel(uint8_t decoded, int bits) {
    // Widths of 0 or less and of 8 or more pass unchanged. Otherwise the top bits are scaled to
    // 0..255 with rounding: at 5 bits, 248 becomes 31 and then 255, and 128 becomes 16 and then
    // 132.
    if (bits <= 0 || bits >= 8) return decoded;
    const uint32_t top = (1u << bits) - 1;
    const uint32_t value = uint32_t(decoded) >> (8 - bits);
    return uint8_t((value * 255 + top / 2) / top);
}

}  // namespace ambrel
