#pragma once
// The functions behind the video library's table, one file of the library each.
#include "video/VideoModule.h"

namespace ambrel::video_module {

Encoder* OpenEncoder(const std::string& path, int width, int height, const VideoOptions& options,
                     std::string& error);
bool EncodeFrame(Encoder* encoder, const uint32_t* words, std::string& error);
bool FinishEncoder(Encoder* encoder, std::string& error);
void CloseEncoder(Encoder* encoder);
bool DecodeVideo(const std::string& path, VideoInfo& info,
                 const std::function<bool(int, const Picture&)>& onFrame, std::string& error);

}  // namespace ambrel::video_module
