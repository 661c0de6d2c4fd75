#pragma once
// The interface between the video library (libambrel2-video.so, the only code
// that links FFmpeg) and the programs that load it on demand. Both sides are
// built together, so C++ types pass through the table unchanged.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Picture.h"
#include "video/VideoReader.h"
#include "video/VideoWriter.h"

namespace ambrel::video_module {

// Raised whenever the table below changes in any way.
inline constexpr int kInterface = 1;
inline constexpr const char* kEntryPoint = "ambrel2_video_module";

struct Encoder;  // the library's FFmpeg state of one file

struct Table {
    // These two stay first in every version, so that a loader can read them
    // from a library of another build before it trusts anything else.
    int Interface;
    const char* ProjectVersion;

    // Creates the file and writes its header; nullptr and the whole message on failure.
    Encoder* (*OpenEncoder)(const std::string& path, int width, int height,
                            const VideoOptions& options, std::string& error);
    // Encodes one picture of width x height words (before scaling).
    bool (*EncodeFrame)(Encoder* encoder, const uint32_t* words, std::string& error);
    // Flushes the codec, writes the trailer and closes the file.
    bool (*FinishEncoder)(Encoder* encoder, std::string& error);
    void (*CloseEncoder)(Encoder* encoder);  // frees everything; nullptr is allowed

    bool (*ReadVideo)(const std::string& path, VideoInfo& info,
                      const std::function<bool(int, const Picture&)>& onFrame, std::string& error);
};

using EntryPoint = const Table* (*)();

}  // namespace ambrel::video_module
