// Writes one frame of a video as a picture: ambrel2-video-still VIDEO FRAME|last OUT.png
// (for documentation and for looking at a recording without a player).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/QtImageIO.h"
#include "video/VideoReader.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ambrel2-video-still VIDEO FRAME|last OUT.png\n");
        return 2;
    }
    const std::string which = argv[2];
    const bool last = which == "last";
    char* end = nullptr;
    // For "last" the number stays -1 and end stays null, so the check below must test last before
    // it touches end.
    const long wanted = last ? -1 : std::strtol(argv[2], &end, 10);
    // Refuses text without digits, trailing characters as in "12x", and negative numbers.
    if (!last && (end == argv[2] || *end != '\0' || wanted < 0)) {
        std::fprintf(stderr, "ambrel2-video-still: '%s' is not a frame number\n", argv[2]);
        return 2;
    }
    ambrel::Picture still;
    int found = -1;
    ambrel::VideoInfo info;
    std::string error;
    const bool read = ambrel::ReadVideo(
        argv[1], info,
        [&](int index, const ambrel::Picture& frame) {
            // With frame 5 wanted, the callback returns true for 0 to 4, then keeps 5 and returns
            // false. For "last" each frame replaces the one before, so the final one remains.
            if (last || index == wanted) still = frame, found = index;
            return last || index < wanted;
        },
        error);
    if (!read) {
        std::fprintf(stderr, "ambrel2-video-still: %s\n", error.c_str());
        return 1;
    }
    // The video was read without error but ended before the wanted frame, so found is still -1.
    if (found < 0) {
        std::fprintf(stderr, "ambrel2-video-still: '%s' has no frame %s\n", argv[1], argv[2]);
        return 1;
    }
    if (!ambrel::QtImageWriter().Write(argv[3], still, error)) {
        std::fprintf(stderr, "ambrel2-video-still: %s\n", error.c_str());
        return 1;
    }
    // Prints found rather than the argument, so "last" is reported as an actual frame number.
    std::printf("frame %d of %s (%d x %d, %s)\n", found, argv[1], info.Width, info.Height,
                info.Codec.c_str());
    return 0;
}
