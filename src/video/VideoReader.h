#pragma once
#include <functional>
#include <string>

#include "core/Picture.h"

namespace ambrel {

struct VideoInfo {
    int Width = 0;
    int Height = 0;
    std::string Codec;  // the decoder's name, e.g. "h264"
    int FramesPerSecond = 0;
};

// Decodes every frame of a video file in order and hands each, as pixel words
// 0x00RRGGBB, to onFrame (frame index from 0); onFrame returns false to stop.
// Returns false with a message when the file cannot be read.
bool ReadVideo(const std::string& path, VideoInfo& info,
               const std::function<bool(int, const Picture&)>& onFrame, std::string& error);

}  // namespace ambrel
