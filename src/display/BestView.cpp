#include "display/BestView.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/NumberText.h"
#include "core/Random.h"
#include "display/Views.h"

namespace ambrel {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr int kMatrixTop = 4;       // picture row of weight row 0
constexpr int kEffectorLeft = 115;  // the two picture columns of the effector vector
constexpr int kFaceColumns = 112;
constexpr int kFaceRows = 36;

// A signed byte shown as 0..255: -128 is 0, 0 is 128, 127 is 255.
uint32_t Shown(int8_t value) {
    return static_cast<uint32_t>(value + 128);
}

// Memory values (receptors 0..20, effectors 0..20) show in green and blue,
// the rest in grey.
uint32_t VectorWord(int index, int8_t value) {
    const uint32_t v = Shown(value);
    return index < kMemoryCount ? v * 0x00000101u : v * 0x00010101u;
}

// The tag is taken as a signed byte, so a tag of 128 or more (only from a
// foreign gene file) spills into red and the top byte.
uint32_t WeightWord(int row, int8_t weight, uint8_t tag) {
    const uint32_t tint = static_cast<uint32_t>(int32_t{static_cast<int8_t>(tag)} * 256);
    const uint32_t v = Shown(weight);
    return row < kMemoryCount ? (v | tint) : ((v << 16) | tint);
}

// Row by row, as the weights and the picture lie in memory: the best view is
// drawn every frame.
void DrawWeights(Picture& pic, const Creature& c) {
    for (int row = 0; row < kDnaRows; ++row) {
        uint32_t* line = pic.Row(kMatrixTop + row);
        const int8_t* weights = c.Dna[row];
        const uint8_t* tags = c.DnaTag[row];
        for (int col = 0; col < kDnaCols; ++col)
            line[col] = WeightWord(row, weights[col], tags[col]);
    }
}

void DrawVectors(Picture& pic, const Creature& c) {
    for (int i = 0; i < kReceptorCount; ++i)
        pic.At(i, 0) = pic.At(i, 1) = VectorWord(i, c.Receptors[i]);
    for (int j = 0; j < kEffectorCount; ++j)
        pic.At(kEffectorLeft, kMatrixTop + j) = pic.At(kEffectorLeft + 1, kMatrixTop + j) =
            VectorWord(j, c.Effectors[j]);
}

// Each picture pixel becomes a 2 x 2 block of the view, never blended.
void StretchIntoView(const Picture& pic, Picture& view) {
    const int width = std::min(view.Width(), 2 * pic.Width());
    const int height = std::min(view.Height(), 2 * pic.Height());
    for (int y = 0; y < height; ++y) {
        uint32_t* target = view.Row(y);
        if (y % 2 == 1) {
            std::copy_n(view.Row(y - 1), width, target);
            continue;
        }
        const uint32_t* source = pic.Row(y / 2);
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time, each written twice.
        for (; x + 8 <= width; x += 8) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x / 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x),
                             _mm_unpacklo_epi32(four, four));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x + 4),
                             _mm_unpackhi_epi32(four, four));
        }
#endif
        for (; x + 1 < width; x += 2) target[x] = target[x + 1] = source[x / 2];
        if (x < width) target[x] = source[x / 2];
    }
}

void ShowLabels(World& world, const Creature& best) {
    FrontEnd& front = *world.Front;
    front.Show(Readout::Fitness, FormatGrouped(world.BestFF));
    front.Show(Readout::BestId, FormatInt(world.Best));
    front.Show(Readout::BestAge, FormatInt(best.Age));
    front.Show(Readout::BestFuel, FormatInt(Trunc(best.Fuel)));
    front.Show(Readout::BestGeneration, FormatInt(best.Generation));
}

}  // namespace

void MakeBrainPicture(World& world) {
    world.DnaPicture.Reset(kBrainPictureWidth, kBrainPictureHeight, kWhite);
    world.DnaPicture.FillRect(0, 0, kFaceColumns, kFaceRows, world.FaceColor);
}

void ShowBest(World& world) {
    if (world.Best == kNoCreature) {
        world.Front->Show(Readout::BestId, "");
        return;
    }
    const Creature& best = world[world.Best];
    ShowLabels(world, best);
    DrawWeights(world.DnaPicture, best);
    DrawVectors(world.DnaPicture, best);
    StretchIntoView(world.DnaPicture, ViewsOf(world).BestView);
}

void pbBestDnaMouseDown(World& world, MouseButton button, int x, int y) {
    if (world.Best == kNoCreature) return;
    const int row = (y - 8) / 2;
    const int col = x / 2;
    if (row >= 0 && row < kDnaRows && col >= 0 && col < kDnaCols)
        world[world.Best].Dna[row][col] = button == MouseButton::Left ? 125 : -125;
    ShowBest(world);
}

}  // namespace ambrel
