#include "environment/Background.h"

#include <algorithm>

#include "display/FieldPicture.h"
#include "environment/ImageDecoder.h"
#include "environment/PictureLookup.h"

namespace ambrel {
namespace {

// Decodes into a new picture; on failure the caller keeps the old one.
bool DecodeBackground(World& world, const std::string& path, Picture& picture, std::string& error) {
    if (world.Decoder == nullptr) {
        error = "Cannot read picture '" + path + "': no picture decoder available";
        return false;
    }
    if (!world.Decoder->Decode(path, picture, error)) return false;
    if (picture.Width() > kMaxBackgroundSide || picture.Height() > kMaxBackgroundSide) {
        error = "Picture too large: " + std::to_string(picture.Width()) + " x " +
                std::to_string(picture.Height()) + " pixels (at most 16384 a side)";
        return false;
    }
    return true;
}

void CopyFieldSquare(World& world) {
    const int side = world.Set.FieldMask + 1;
    const int w = std::min({side, world.Bg.Width(), world.Field.Width()});
    const int h = std::min({side, world.Bg.Height(), world.Field.Height()});
    for (int y = 0; y < h; ++y) std::copy_n(world.Bg.Row(y), w, world.Field.Row(y));
}

}  // namespace

void LoadBackground(World& world, const std::string& fileName) {
    const int side = world.Set.FieldMask + 1;
    const std::optional<std::string> path = FindPicture(world, fileName);
    Picture picture;
    if (path) {
        std::string error;
        if (!DecodeBackground(world, *path, picture, error)) {
            world.Window->ShowMessage(error);
            return;
        }
    } else {
        world.Window->PictureNotFound(fileName);
        picture.Reset(side, side, 0);
    }
    world.Bg = std::move(picture);
    PadBackground(world);
    CopyFieldSquare(world);
    DrawFieldToView(world);
}

// The world reads the background only inside the field square and without
// bounds checks, so a smaller picture is completed with black.
void PadBackground(World& world) {
    const int side = world.Set.FieldMask + 1;
    if (world.Bg.Width() >= side && world.Bg.Height() >= side) return;
    world.Bg.ResizeKeep(std::max(side, world.Bg.Width()), std::max(side, world.Bg.Height()), 0);
}

}  // namespace ambrel
