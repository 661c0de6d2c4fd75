/*
 * Turns pictures of 0x00RRGGBB words into an H.264 or VP9 file through FFmpeg, behind plain
 * functions that take an opaque Encoder. OpenEncoder builds the chain and writes the container
 * header, EncodeFrame scales, converts and submits one picture, FinishEncoder flushes and writes
 * the trailer, and CloseEncoder frees everything. Packets from encoding and from flushing both
 * reach the container through Drain. The first failure stays in the Encoder as a complete message,
 * which the outer functions copy to their caller.
 */
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "video/VideoModule.h"
#include "video/VideoModuleParts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace ambrel::video_module {
namespace {

// Folds ASCII letters only, so "A.WebM" matches in any locale. A bare ".webm" does not count, as
// it leaves no name before the ending.
bool EndsInWebm(const std::string& path) {
    if (path.size() <= 5) return false;
    std::string tail = path.substr(path.size() - 5);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return tail == ".webm";
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Encoders by preference: the common software encoder, then whatever this
// libavcodec offers for the format.
const AVCodec* FindEncoder(bool webm) {
    if (const AVCodec* c = avcodec_find_encoder_by_name(webm ? "libvpx-vp9" : "libx264")) return c;
    return avcodec_find_encoder(webm ? AV_CODEC_ID_VP9 : AV_CODEC_ID_H264);
}

// Quality and speed: visually clean pixel art at a cost well below the
// simulation's own, with a few encoder threads at most.
void EncoderOptions(const AVCodec* codec, bool lossless, AVDictionary** options) {
    const std::string name = codec->name;
    if (name == "libx264") {
        av_dict_set(options, "preset", "superfast", 0);
        av_dict_set(options, lossless ? "qp" : "crf", lossless ? "0" : "18", 0);
    } else if (name == "libvpx-vp9") {
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
        av_dict_set(options, "row-mt", "1", 0);
        av_dict_set(options, lossless ? "lossless" : "crf", lossless ? "1" : "24", 0);
    }
}

}  // namespace

struct Encoder {
    // Also runs after a Setup that stopped halfway: the FFmpeg free functions accept null, so only
    // the reads through format need a check. The file is closed before format is freed because pb
    // lives inside it; the stream belongs to format and goes with it.
    ~Encoder() {
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
        avformat_free_context(format);
    }

    bool Setup(const VideoOptions& options);
    bool Encode(const uint32_t* words);
    bool Finish();
    bool Drain();
    bool Fail(const std::string& what, int code) {
        if (error.empty()) error = "cannot write video '" + path + "': " + what + AvError(code);
        return false;
    }

    std::string path;
    int width = 0, height = 0, scale = 1;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<uint32_t> scaled;
    int64_t nextPts = 0;
    std::string error;
};

bool Encoder::Setup(const VideoOptions& options) {
    // Errors come back as messages; the libraries' own chatter is not the user's concern.
    av_log_set_level(AV_LOG_FATAL);
    scale = options.Scale;
    const bool webm = EndsInWebm(path);
    int rc = avformat_alloc_output_context2(&format, nullptr, webm ? "webm" : "mp4", path.c_str());
    if (rc < 0) return Fail("", rc);
    const AVCodec* encoder = FindEncoder(webm);
    if (!encoder) return Fail("", AVERROR_ENCODER_NOT_FOUND);
    stream = avformat_new_stream(format, nullptr);
    codec = avcodec_alloc_context3(encoder);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!stream || !codec || !frame || !packet) return Fail("", AVERROR(ENOMEM));

    codec->width = width * scale;
    codec->height = height * scale;
    codec->time_base = AVRational{1, options.FramesPerSecond};
    codec->framerate = AVRational{options.FramesPerSecond, 1};
    // 4:4:4 keeps single coloured pixels exact; 4:2:0 is what every player plays.
    codec->pix_fmt = options.Lossless ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
    // swscale converts RGB with BT.601 coefficients into limited range by default. These tags tell
    // players so; without them a player could assume other coefficients and shift the colours.
    codec->colorspace = AVCOL_SPC_SMPTE170M;
    codec->color_range = AVCOL_RANGE_MPEG;
    // hardware_concurrency may return 0, which becomes 1; a machine with 16 threads gets 4.
    codec->thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // Must be set before avcodec_open2, so that the codec's headers land in its extradata, which
    // avcodec_parameters_from_context then copies to the stream.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* codecOptions = nullptr;
    EncoderOptions(encoder, options.Lossless, &codecOptions);
    rc = avcodec_open2(codec, encoder, &codecOptions);
    // Options the encoder did not take remain in the dictionary, so it is freed before the result
    // is checked.
    av_dict_free(&codecOptions);
    if (rc < 0) return Fail(std::string(encoder->name) + ": ", rc);
    rc = avcodec_parameters_from_context(stream->codecpar, codec);
    if (rc < 0) return Fail("", rc);
    // Only a hint: avformat_write_header may choose another time base, which is why Drain
    // rescales.
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;

    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    rc = av_frame_get_buffer(frame, 0);
    if (rc < 0) return Fail("", rc);
    // Pixel words 0x00RRGGBB lie in memory as B, G, R, unused.
    sws =
        sws_getContext(codec->width, codec->height, AV_PIX_FMT_BGR0, codec->width, codec->height,
                       codec->pix_fmt, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!sws) return Fail("", AVERROR(EINVAL));

    if (!(format->oformat->flags & AVFMT_NOFILE)) {
        rc = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) return Fail("", rc);
    }
    AVDictionary* muxOptions = nullptr;
    // faststart moves the MP4 index in front of the media data when the trailer is written, so
    // playback can begin before the whole file has arrived.
    if (!webm) av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    rc = avformat_write_header(format, &muxOptions);
    av_dict_free(&muxOptions);
    if (rc < 0) return Fail("", rc);
    return true;
}

bool Encoder::Encode(const uint32_t* words) {
    const uint32_t* source = words;
    if (scale > 1) {
        const int w = width * scale;
        // Each pixel becomes a scale x scale block: one output row is filled, then copied scale -
        // 1 times below itself. With width 160 and scale 3, w is 480 and source row 2 starts at
        // word 2 * 3 * 480 = 2880.
        scaled.resize(size_t(w) * height * scale);
        for (int y = 0; y < height; ++y) {
            uint32_t* out = scaled.data() + size_t(y) * scale * w;
            for (int x = 0; x < width; ++x)
                std::fill_n(out + x * scale, scale, words[size_t(y) * width + x]);
            for (int copy = 1; copy < scale; ++copy) std::copy_n(out, w, out + copy * w);
        }
        source = scaled.data();
    }
    // The encoder may still hold a reference to the previous picture's buffer. The frame then gets
    // a new one, so that sws_scale does not overwrite a picture still being encoded.
    int rc = av_frame_make_writable(frame);
    if (rc < 0) return Fail("", rc);
    const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(source)};
    const int strides[1] = {codec->width * 4};
    sws_scale(sws, planes, strides, 0, codec->height, frame->data, frame->linesize);
    frame->pts = nextPts++;
    rc = avcodec_send_frame(codec, frame);
    if (rc < 0) return Fail("", rc);
    return Drain();
}

bool Encoder::Drain() {
    for (;;) {
        int rc = avcodec_receive_packet(codec, packet);
        // EAGAIN means the encoder wants more input, which is normal while it holds frames back;
        // EOF means the flush begun by Finish is complete.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return Fail("", rc);
        // Each frame lasts one tick; without it the container may cut the last frame short.
        if (packet->duration == 0) packet->duration = 1;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's data and leaves the packet blank, so the loop reuses it without
        // an unref.
        rc = av_interleaved_write_frame(format, packet);
        if (rc < 0) return Fail("", rc);
    }
}

bool Encoder::Finish() {
    int rc = avcodec_send_frame(codec, nullptr);
    if (rc < 0) return Fail("", rc);
    if (!Drain()) return false;
    rc = av_write_trailer(format);
    if (rc < 0) return Fail("", rc);
    if (!(format->oformat->flags & AVFMT_NOFILE)) {
        // Closing can report a late write error, so its result counts. It also nulls pb, which
        // makes the destructor's close do nothing.
        rc = avio_closep(&format->pb);
        if (rc < 0) return Fail("", rc);
    }
    return true;
}

Encoder* OpenEncoder(const std::string& path, int width, int height, const VideoOptions& options,
                     std::string& error) {
    auto encoder = std::make_unique<Encoder>();
    encoder->path = path;
    encoder->width = width;
    encoder->height = height;
    if (!encoder->Setup(options)) {
        error = encoder->error;
        return nullptr;
    }
    return encoder.release();
}

bool EncodeFrame(Encoder* encoder, const uint32_t* words, std::string& error) {
    if (encoder->Encode(words)) return true;
    error = encoder->error;
    return false;
}

bool FinishEncoder(Encoder* encoder, std::string& error) {
    if (encoder->Finish()) return true;
    error = encoder->error;
    return false;
}

// Writes no trailer itself: without FinishEncoder before it the file stays incomplete.
void CloseEncoder(Encoder* encoder) {
    delete encoder;
}

}  // namespace ambrel::video_module
