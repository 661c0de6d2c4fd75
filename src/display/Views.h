#pragma once
#include <cstdint>

#include "core/Picture.h"
#include "world/World.h"

namespace ambrel {

constexpr int kViewSide = 512;
constexpr int kGraphWidth = kGraphColumns + 1;
constexpr int kGraphHeight = 140;
constexpr int kBestViewWidth = 234;
constexpr int kBestViewHeight = 82;

// What the window shows of a world, drawn by the display, and the two scale
// positions the graph is drawn with (set by the front end that owns them).
struct Views {
    Views();

    Picture FieldView;              // pb, 512 x 512
    Picture GraphView;              // pbStat, 513 x 140
    Picture BestView;               // pbBestDna, 234 x 82
    int32_t ScalePosition = 50;     // the mass scale, 1..100
    int32_t TimeScalePosition = 5;  // the time scale, 1..200
};

// The world's views, made at their start sizes on first use.
Views& ViewsOf(World& world);
const Views& ViewsOf(const World& world);

}  // namespace ambrel
