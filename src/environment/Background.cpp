#include "environment/Background.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/SafeFile.h"
#include "environment/ImageDecoder.h"
#include "environment/PictureLookup.h"

namespace ambrel {
namespace {

enum class Presence { Missing, Regular, Refused };

// Looks before opening: a FIFO or device would block the open or the read,
// and a folder or an unreadable name is refused, not taken for a missing file.
Presence LookAt(const std::string& path, std::string& error) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Presence::Missing;
        error = FileErrorText(errno);
        return Presence::Refused;
    }
    if (S_ISREG(info.st_mode)) return Presence::Regular;
    error = FileErrorText(kNotRegular);
    return Presence::Refused;
}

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
    const int side = world.Params.FieldMask + 1;
    const int w = std::min({side, world.Bg.Width(), world.Field.Width()});
    const int h = std::min({side, world.Bg.Height(), world.Field.Height()});
    for (int y = 0; y < h; ++y) std::copy_n(world.Bg.Row(y), w, world.Field.Row(y));
}

}  // namespace

bool ReadBackground(World& world, const std::string& fileName) {
    const int side = world.Params.FieldMask + 1;
    Picture picture;
    std::string error;
    // The working folder's picture first; only a name missing there is looked
    // for in the installed data folders.
    std::string path = world.PathOf(fileName);
    Presence presence = LookAt(path, error);
    if (presence == Presence::Missing) {
        if (const std::optional<std::string> found = FindPicture(world, fileName)) {
            path = *found;
            presence = LookAt(path, error);
        }
    }
    switch (presence) {
        case Presence::Missing:
            world.Front->PictureNotFound(fileName);
            picture.Reset(side, side, 0);
            break;
        case Presence::Regular:
            if (DecodeBackground(world, path, picture, error)) break;
            [[fallthrough]];
        case Presence::Refused:
            world.Front->ShowMessage(error);
            return false;
    }
    world.Bg = std::move(picture);
    PadBackground(world);
    CopyFieldSquare(world);
    return true;
}

// The world reads the background only inside the field square and without
// bounds checks, so a smaller picture is completed with black.
void PadBackground(World& world) {
    const int side = world.Params.FieldMask + 1;
    if (world.Bg.Width() >= side && world.Bg.Height() >= side) return;
    world.Bg.ResizeKeep(std::max(side, world.Bg.Width()), std::max(side, world.Bg.Height()), 0);
}

}  // namespace ambrel
