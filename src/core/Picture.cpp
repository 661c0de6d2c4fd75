/*
 * Keeps pixels in one block with a pointer to each row's start, so copying and Reset must end in
 * RebuildRows or the pointers would lead into another picture or a freed block.
 */
#include "core/Picture.h"

#include <algorithm>

namespace ambrel {

Picture& Picture::operator=(const Picture& other) {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        pixels_ = other.pixels_;
        RebuildRows();
    }
    return *this;
}

void Picture::Reset(int width, int height, uint32_t fill) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<size_t>(width_) * height_, fill);
    RebuildRows();
}

void Picture::ResizeKeep(int width, int height, uint32_t fill) {
    // Built aside so the old pixels survive until copied; the move hands over the buffer, so its
    // row pointers stay valid.
    Picture next(width, height, fill);
    const int w = std::min(width_, next.width_);
    const int h = std::min(height_, next.height_);
    for (int y = 0; y < h; ++y) std::copy(Row(y), Row(y) + w, next.Row(y));
    *this = std::move(next);
}

void Picture::Fill(uint32_t word) {
    std::fill(pixels_.begin(), pixels_.end(), word);
}

void Picture::FillRect(int x0, int y0, int x1, int y1, uint32_t word) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    // With x0 = 5 and x1 = 3 the end becomes 5, an empty range.
    for (int y = y0; y < y1; ++y) std::fill(Row(y) + x0, Row(y) + std::max(x0, x1), word);
}

void Picture::RebuildRows() {
    rows_.resize(height_);
    for (int y = 0; y < height_; ++y) rows_[y] = pixels_.data() + static_cast<size_t>(y) * width_;
}

}  // namespace ambrel
