#pragma once
#include <cstdint>
#include <vector>

namespace ambrel {

// A picture of 0x00RRGGBB pixel words (blue in bits 0-7) with a row table,
// addressed as row y, column x.
class Picture {
  public:
    Picture() = default;
    Picture(int width, int height, uint32_t fill = 0) { Reset(width, height, fill); }
    Picture(const Picture& other) { *this = other; }
    Picture& operator=(const Picture& other);
    Picture(Picture&& other) noexcept = default;
    Picture& operator=(Picture&& other) noexcept = default;

    // New size, every pixel set to fill.
    void Reset(int width, int height, uint32_t fill = 0);
    // New size keeping the top-left content; new area gets fill.
    void ResizeKeep(int width, int height, uint32_t fill = 0);
    void Fill(uint32_t word);
    // Fill the rectangle [x0, x1) x [y0, y1), clipped to the picture.
    void FillRect(int x0, int y0, int x1, int y1, uint32_t word);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    uint32_t* Row(int y) { return rows_[y]; }
    const uint32_t* Row(int y) const { return rows_[y]; }
    uint32_t& At(int x, int y) { return rows_[y][x]; }
    uint32_t At(int x, int y) const { return rows_[y][x]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    const std::vector<uint32_t>& Words() const { return pixels_; }
    std::vector<uint32_t>& Words() { return pixels_; }

  private:
    void RebuildRows();

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
    std::vector<uint32_t*> rows_;
};

}  // namespace ambrel
