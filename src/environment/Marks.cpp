/*
 * Keeps marks in the red byte of the background picture and leaves green and blue as they are: one
 * effector sets the red of a creature's cell, while fading and clearing walk the whole field
 * square.
 */
#include <algorithm>

#include "environment/Background.h"

namespace ambrel {
namespace {

constexpr uint32_t kBlueGreen = 0x0000FFFFu;
constexpr int kMarkEffector = 22;

// The square the world uses, clipped to the picture in case a caller has not
// padded it yet after the field grew.
int SquareWidth(const World& world) {
    return std::min(world.Params.FieldMask + 1, world.Bg.Width());
}
int SquareHeight(const World& world) {
    return std::min(world.Params.FieldMask + 1, world.Bg.Height());
}

}  // namespace

void LayMark(World& world, const Creature& c) {
    if (!world.Params.Marks) return;
    const int e = c.Effectors[kMarkEffector];
    uint32_t& p = world.Bg.At(c.CellX, c.CellY);
    // Effector 5 gives red 0x50, 15 gives 0xF0, and 16 or more the full 0xFF; zero or less wipes a
    // mark already there.
    if (e <= 0)
        p &= kBlueGreen;
    else if (e <= 15)
        p = (p & kBlueGreen) | (uint32_t(e) << 20);
    else
        p = (p & kBlueGreen) | 0x00FF0000u;
}

void FadeMarks(World& world) {
    const int w = SquareWidth(world);
    const int h = SquareHeight(world);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = world.Bg.Row(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t red = (row[x] >> 16) & 0xFFu;
            // Red 0 is skipped because red - 1 would wrap and turn the pixel fully red.
            if (red != 0) row[x] = (row[x] & kBlueGreen) | ((red - 1) << 16);
        }
    }
}

void ClearMarks(World& world) {
    const int w = SquareWidth(world);
    const int h = SquareHeight(world);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = world.Bg.Row(y);
        for (int x = 0; x < w; ++x) row[x] &= kBlueGreen;
    }
}

}  // namespace ambrel
