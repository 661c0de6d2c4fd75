#include "display/FieldPicture.h"

#include <algorithm>

#include "display/Views.h"
#include "environment/Background.h"

namespace ambrel {
namespace {

constexpr uint32_t kPlainGreen = 0x0000FF00;
constexpr uint32_t kWhitePen = 0x00FFFFFF;
constexpr int kBestCircleRadius = 14;  // 29 pixels across, centred on the creature

bool IsDrawn(const World& world, CreatureId id, const Creature& c) {
    const Settings& s = world.Params;
    if (s.Path) return false;
    if (c.Kind == kKindGreen) return s.GreenOn;
    return !s.Trace || s.OnlyBest == (id == world.Best);
}

// The sums below are whole-word additions: a v beyond the channel's range
// carries into the next channel up, as the scales allow for greens.
uint32_t MassWord(const World& world, const Creature& c) {
    const auto v = static_cast<uint32_t>(Trunc(150.0 * double(c.Fuel) / double(world.MaxFuelSeen)));
    if (c.Kind == kKindGreen) return v * 256u + 0x00005000u;
    return v * 0x00010101u + 0x00505050u;
}

uint32_t AgeWord(const World& world, const Creature& c) {
    // The product wraps as a 32-bit integer; very old greens show the wrap.
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(c.Age) * 190u);
    const auto v = static_cast<uint32_t>(Trunc(double(product) / double(world.MaxAgeSeen)));
    if (c.Kind == kKindGreen) return v * 256u + 0x00004000u;
    return v * 257u + 0x00004040u;
}

void DrawCreature(World& world, const Creature& c) {
    Picture& field = world.Field;
    const Settings& s = world.Params;
    const int x = c.CellX;
    const int y = c.CellY;
    if (s.ShowMass) {
        field.At(x, y) = MassWord(world, c);
    } else if (s.ShowAge) {
        field.At(x, y) = AgeWord(world, c);
    } else if (c.Kind == kKindGreen) {
        field.At(x, y) = kPlainGreen;
    } else {
        field.At(x, y) = c.Color;
        if (s.Two && x < s.FieldMask && y < s.FieldMask) {
            field.At(x, y + 1) = c.Color;
            field.At(x + 1, y) = c.Color;
            field.At(x + 1, y + 1) = c.Color;
        }
    }
}

// Each visit raises the channel sum by one; the remainder sits in blue. White
// carries into the top byte and so shows black again.
void RaiseRelief(Picture& field, int x, int y) {
    const uint32_t p = field.At(x, y);
    const uint32_t s = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) + 1;
    field.At(x, y) = (s / 3) * 0x00010101u + s % 3;
}

void PlotClipped(Picture& picture, int x, int y, uint32_t word) {
    if (picture.Contains(x, y)) picture.At(x, y) = word;
}

// Midpoint circle: a one-pixel outline, clipped at the picture edges.
void DrawCircle(Picture& picture, int cx, int cy, int radius, uint32_t word) {
    int x = radius;
    int y = 0;
    int err = 1 - radius;
    while (y <= x) {
        const int px[8] = {cx + x, cx - x, cx + x, cx - x, cx + y, cx - y, cx + y, cx - y};
        const int py[8] = {cy + y, cy + y, cy - y, cy - y, cy + x, cy + x, cy - x, cy - x};
        for (int i = 0; i < 8; ++i) PlotClipped(picture, px[i], py[i], word);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

void CopySquare(const Picture& from, Picture& to, int side) {
    const int w = std::min({side, from.Width(), to.Width()});
    const int h = std::min({side, from.Height(), to.Height()});
    for (int y = 0; y < h; ++y) std::copy(from.Row(y), from.Row(y) + w, to.Row(y));
}

}  // namespace

void CellUpdate(World& world, CreatureId id) {
    Creature& c = world[id];
    const Settings& s = world.Params;
    world.Grid(c.Kind, c.CellX, c.CellY) = id;
    LayMark(world, c);
    if (c.Fuel > 0.0f) {
        if (IsDrawn(world, id, c))
            DrawCreature(world, c);
        else if (c.Kind == kKindBlue && s.Path)
            RaiseRelief(world.Field, c.CellX, c.CellY);
    }
    if (!s.Trace && s.OnlyBest && id == world.Best)
        DrawCircle(world.Field, c.CellX, c.CellY, kBestCircleRadius, kWhitePen);
}

void RebuildField(World& world) {
    const int side = world.Params.FieldMask + 1;
    const Picture& bg = world.Bg;
    const bool bgCovers = bg.Width() >= side && bg.Height() >= side;
    // A background smaller than the field leaves black beyond its edges.
    if (!world.Params.Bg || !bgCovers) world.Field.FillRect(0, 0, side, side, 0);
    if (world.Params.Bg) CopySquare(bg, world.Field, side);
}

void ResizeFieldPicture(World& world) {
    const int side = world.Params.FieldMask + 1;
    if (!world.FieldPictureMade) {
        world.Field.Reset(side, side, 0);
        world.FieldPictureMade = true;
        return;
    }
    world.Field.ResizeKeep(side, side, 0);
}

void BlitField(World& world) {
    if (!world.Params.ImageScale) {
        DrawFieldToView(world);
        return;
    }
    constexpr int kStretchSide = kViewSide - 1;  // the stretch covers 0..510, one short of the view
    const Picture& field = world.Field;
    Picture& view = ViewsOf(world).FieldView;
    const int srcW = field.Width();
    const int srcH = field.Height();
    if (srcW == 0 || srcH == 0) return;
    // Each view pixel samples the source pixel under its centre.
    const int dstSide = std::min({kStretchSide, view.Width(), view.Height()});
    for (int dy = 0; dy < dstSide; ++dy) {
        const uint32_t* src = field.Row((2 * dy + 1) * srcH / (2 * kStretchSide));
        uint32_t* dst = view.Row(dy);
        for (int dx = 0; dx < dstSide; ++dx)
            dst[dx] = src[(2 * dx + 1) * srcW / (2 * kStretchSide)];
    }
}

void DrawFieldToView(World& world) {
    CopySquare(world.Field, ViewsOf(world).FieldView, world.Field.Width());
}

}  // namespace ambrel
