#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/Picture.h"

namespace ambrel {

struct VideoOptions {
    int Scale = 1;  // whole-number enlargement, nearest neighbour
    int FramesPerSecond = 25;
    // The codec's lossless mode (H.264 qp 0, VP9 lossless): big files, for checks
    // and for material that is cut later.
    bool Lossless = false;
    int QueueFrames = 8;  // pictures waiting for the encoder before Add waits
};

// The extensions a video is written for: ".mp4" (H.264) and ".webm" (VP9).
bool IsVideoPath(const std::string& path);

// Encodes pictures into a video file on a thread of its own. Add copies the
// picture, so the caller's picture is free again as soon as Add returns.
class VideoWriter {
  public:
    // Creates the file and starts the encoder; nullptr and a message on failure.
    static std::unique_ptr<VideoWriter> Open(const std::string& path, int width, int height,
                                             const VideoOptions& options, std::string& error);
    ~VideoWriter();  // finishes the file when Finish was not called
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Hands one frame to the encoder, waiting while the queue is full. Returns
    // false once writing has failed; Finish then tells why.
    bool Add(const Picture& picture);
    // Encodes what is queued, closes the file and stops the thread. False with
    // a message when any frame or the file failed. Later calls return the same.
    bool Finish(std::string& error);

    int64_t FramesAdded() const { return added_; }
    int Width() const { return width_; }    // of the pictures handed in
    int Height() const { return height_; }  // before scaling
    const std::string& Path() const { return path_; }

  private:
    struct Encoder;
    VideoWriter(std::string path, int width, int height);

    std::string path_;
    int width_ = 0;
    int height_ = 0;
    int64_t added_ = 0;
    std::unique_ptr<Encoder> encoder_;
};

}  // namespace ambrel
