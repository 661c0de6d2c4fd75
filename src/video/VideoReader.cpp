/*
 * Forwards a read to the video library, loading it on first use; a load failure becomes a message
 * naming the path, with info left untouched.
 */
#include "video/VideoReader.h"

#include "video/VideoLoader.h"

namespace ambrel {

bool ReadVideo(const std::string& path, VideoInfo& info,
               const std::function<bool(int, const Picture&)>& onFrame, std::string& error) {
    std::string reason;
    const video_module::Table* video = LoadVideoModule(reason);
    if (!video) return error = "cannot read video '" + path + "': " + reason, false;
    return video->ReadVideo(path, info, onFrame, error);
}

}  // namespace ambrel
