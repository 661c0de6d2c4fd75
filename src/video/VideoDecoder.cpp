/*
 * Decodes a video's best video stream frame by frame with FFmpeg and hands each frame to a
 * callback as 32-bit RGB words. DecodeVideo opens the container and the codec, then alternates
 * between sending one packet and letting Receive drain the frames that are ready. One Demuxer
 * carries the FFmpeg handles, the frame counter and the stop flag through both functions. A
 * callback that returns false ends decoding early, which counts as success.
 */
#include <memory>

#include "video/VideoModuleParts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

namespace ambrel::video_module {
namespace {

// The free functions accept null, so DecodeVideo can return at any stage and whatever was
// allocated by then is released.
struct Demuxer {
    ~Demuxer() {
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int streamIndex = -1;
    // Number of the next frame, from 0 in output order; it runs on across calls of Receive, the
    // final drain included.
    int index = 0;
    bool stopped = false;
    // Reused for each frame, so the reference given to the callback holds its pixels only until
    // the next frame is converted.
    Picture picture;
};

std::string Message(const std::string& path, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return "cannot read video '" + path + "': " + text;
}

// Takes every frame the decoder has ready; AVERROR(EAGAIN) and the end are no errors.
int Receive(Demuxer& d, const std::function<bool(int, const Picture&)>& onFrame) {
    for (;;) {
        int rc = avcodec_receive_frame(d.codec, d.frame);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
        if (rc < 0) return rc;
        // Keeps the context while size and pixel format stay the same and replaces it when they
        // change mid-stream.
        d.sws = sws_getCachedContext(d.sws, d.frame->width, d.frame->height,
                                     AVPixelFormat(d.frame->format), d.frame->width,
                                     d.frame->height, AV_PIX_FMT_BGR0,
                                     SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!d.sws) return AVERROR(EINVAL);
        d.picture.Reset(d.frame->width, d.frame->height);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(d.picture.Row(0))};
        const int strides[1] = {d.frame->width * 4};
        sws_scale(d.sws, d.frame->data, d.frame->linesize, 0, d.frame->height, planes, strides);
        // On a little-endian machine the bytes 10 20 30 FF (hex; blue, green, red, filler) read as
        // 0xFF302010 and become 0x00302010.
        for (uint32_t& word : d.picture.Words()) word &= 0x00FFFFFFu;
        if (!onFrame(d.index++, d.picture)) {
            d.stopped = true;
            return 0;
        }
    }
}

}  // namespace

bool DecodeVideo(const std::string& path, VideoInfo& info,
                 const std::function<bool(int, const Picture&)>& onFrame, std::string& error) {
    av_log_set_level(AV_LOG_FATAL);  // failures come back as messages
    Demuxer d;
    int rc = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
    if (rc >= 0) rc = avformat_find_stream_info(d.format, nullptr);
    const AVCodec* decoder = nullptr;
    if (rc >= 0) rc = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (rc < 0) return error = Message(path, rc), false;
    // On success rc is the stream's index, not a status.
    d.streamIndex = rc;
    const AVStream* stream = d.format->streams[d.streamIndex];
    d.codec = avcodec_alloc_context3(decoder);
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    if (!d.codec || !d.frame || !d.packet) return error = Message(path, AVERROR(ENOMEM)), false;
    rc = avcodec_parameters_to_context(d.codec, stream->codecpar);
    if (rc >= 0) rc = avcodec_open2(d.codec, decoder, nullptr);
    if (rc < 0) return error = Message(path, rc), false;
    info.Width = d.codec->width;
    info.Height = d.codec->height;
    info.Codec = decoder->name;
    info.FramesPerSecond =
        stream->avg_frame_rate.den ? stream->avg_frame_rate.num / stream->avg_frame_rate.den : 0;

    while (!d.stopped && (rc = av_read_frame(d.format, d.packet)) >= 0) {
        if (d.packet->stream_index == d.streamIndex) rc = avcodec_send_packet(d.codec, d.packet);
        // Released before rc is tested, so a failed send doesn't keep the packet's data.
        av_packet_unref(d.packet);
        if (rc >= 0) rc = Receive(d, onFrame);
        if (rc < 0) return error = Message(path, rc), false;
    }
    if (rc < 0 && rc != AVERROR_EOF) return error = Message(path, rc), false;
    if (d.stopped) return true;
    // A null packet starts draining: frames the decoder held back for reordering come out now and
    // would otherwise be lost.
    rc = avcodec_send_packet(d.codec, nullptr);
    if (rc >= 0) rc = Receive(d, onFrame);
    if (rc < 0) return error = Message(path, rc), false;
    return true;
}

}  // namespace ambrel::video_module
