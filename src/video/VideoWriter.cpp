#include "video/VideoWriter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace ambrel {
namespace {

bool HasEnding(const std::string& path, const std::string& ending) {
    if (path.size() <= ending.size()) return false;
    std::string tail = path.substr(path.size() - ending.size());
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return tail == ending;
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

bool IsVideoPath(const std::string& path) {
    return HasEnding(path, ".mp4") || HasEnding(path, ".webm");
}

struct VideoWriter::Encoder {
    ~Encoder() {
        if (thread.joinable()) thread.join();
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
        avformat_free_context(format);
    }

    bool Setup(const std::string& path, int width, int height, const VideoOptions& options);
    void Work();
    void Encode(const std::vector<uint32_t>& words);
    bool Drain();
    void Fail(const std::string& what, int code) {
        std::lock_guard<std::mutex> lock(mutex);
        if (error.empty()) error = "cannot write video '" + path + "': " + what + AvError(code);
        failed = true;
        space.notify_all();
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

    std::thread thread;
    std::mutex mutex;
    std::condition_variable ready;  // a frame is queued, or the end is asked for
    std::condition_variable space;  // the queue has room
    std::deque<std::vector<uint32_t>> queue;
    std::vector<std::vector<uint32_t>> spare;  // buffers back from the encoder
    size_t queueLimit = 8;
    bool closing = false;
    std::atomic<bool> failed = false;  // read by the encoder without the lock
    std::string error;
};

bool VideoWriter::Encoder::Setup(const std::string& filePath, int w, int h,
                                 const VideoOptions& options) {
    // Errors come back as messages; the libraries' own chatter is not the user's concern.
    av_log_set_level(AV_LOG_FATAL);
    path = filePath;
    width = w, height = h, scale = options.Scale;
    queueLimit = size_t(std::max(1, options.QueueFrames));
    const bool webm = HasEnding(path, ".webm");
    int rc = avformat_alloc_output_context2(&format, nullptr, webm ? "webm" : "mp4", path.c_str());
    if (rc < 0) return Fail("", rc), false;
    const AVCodec* encoder = FindEncoder(webm);
    if (!encoder) return Fail("", AVERROR_ENCODER_NOT_FOUND), false;
    stream = avformat_new_stream(format, nullptr);
    codec = avcodec_alloc_context3(encoder);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!stream || !codec || !frame || !packet) return Fail("", AVERROR(ENOMEM)), false;

    codec->width = width * scale;
    codec->height = height * scale;
    codec->time_base = AVRational{1, options.FramesPerSecond};
    codec->framerate = AVRational{options.FramesPerSecond, 1};
    // 4:4:4 keeps single coloured pixels exact; 4:2:0 is what every player plays.
    codec->pix_fmt = options.Lossless ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
    codec->colorspace = AVCOL_SPC_SMPTE170M;
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->thread_count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* codecOptions = nullptr;
    EncoderOptions(encoder, options.Lossless, &codecOptions);
    rc = avcodec_open2(codec, encoder, &codecOptions);
    av_dict_free(&codecOptions);
    if (rc < 0) return Fail(std::string(encoder->name) + ": ", rc), false;
    rc = avcodec_parameters_from_context(stream->codecpar, codec);
    if (rc < 0) return Fail("", rc), false;
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;

    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    rc = av_frame_get_buffer(frame, 0);
    if (rc < 0) return Fail("", rc), false;
    // Pixel words 0x00RRGGBB lie in memory as B, G, R, unused.
    sws =
        sws_getContext(codec->width, codec->height, AV_PIX_FMT_BGR0, codec->width, codec->height,
                       codec->pix_fmt, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!sws) return Fail("", AVERROR(EINVAL)), false;

    if (!(format->oformat->flags & AVFMT_NOFILE)) {
        rc = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) return Fail("", rc), false;
    }
    AVDictionary* muxOptions = nullptr;
    if (!webm) av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    rc = avformat_write_header(format, &muxOptions);
    av_dict_free(&muxOptions);
    if (rc < 0) return Fail("", rc), false;
    return true;
}

void VideoWriter::Encoder::Work() {
    for (;;) {
        std::vector<uint32_t> words;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return !queue.empty() || closing; });
            if (queue.empty()) break;
            words = std::move(queue.front());
            queue.pop_front();
        }
        space.notify_one();
        if (!failed) Encode(words);
        std::lock_guard<std::mutex> lock(mutex);
        spare.push_back(std::move(words));
    }
    if (failed) return;
    int rc = avcodec_send_frame(codec, nullptr);
    if (rc < 0) return Fail("", rc);
    if (!Drain()) return;
    rc = av_write_trailer(format);
    if (rc < 0) return Fail("", rc);
    if (!(format->oformat->flags & AVFMT_NOFILE)) {
        rc = avio_closep(&format->pb);
        if (rc < 0) return Fail("", rc);
    }
}

void VideoWriter::Encoder::Encode(const std::vector<uint32_t>& words) {
    const uint32_t* source = words.data();
    if (scale > 1) {
        const int w = width * scale;
        scaled.resize(size_t(w) * height * scale);
        for (int y = 0; y < height; ++y) {
            uint32_t* out = scaled.data() + size_t(y) * scale * w;
            for (int x = 0; x < width; ++x)
                std::fill_n(out + x * scale, scale, words[size_t(y) * width + x]);
            for (int copy = 1; copy < scale; ++copy) std::copy_n(out, w, out + copy * w);
        }
        source = scaled.data();
    }
    int rc = av_frame_make_writable(frame);
    if (rc < 0) return Fail("", rc);
    const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(source)};
    const int strides[1] = {codec->width * 4};
    sws_scale(sws, planes, strides, 0, codec->height, frame->data, frame->linesize);
    frame->pts = nextPts++;
    rc = avcodec_send_frame(codec, frame);
    if (rc < 0) return Fail("", rc);
    Drain();
}

bool VideoWriter::Encoder::Drain() {
    for (;;) {
        int rc = avcodec_receive_packet(codec, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return Fail("", rc), false;
        // Each frame lasts one tick; without it the container may cut the last frame short.
        if (packet->duration == 0) packet->duration = 1;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        rc = av_interleaved_write_frame(format, packet);
        if (rc < 0) return Fail("", rc), false;
    }
}

VideoWriter::VideoWriter(std::string path, int width, int height)
    : path_(std::move(path)), width_(width), height_(height) {}

std::unique_ptr<VideoWriter> VideoWriter::Open(const std::string& path, int width, int height,
                                               const VideoOptions& options, std::string& error) {
    if (!IsVideoPath(path)) {
        error = "cannot write video '" + path + "': the name must end in .mp4 or .webm";
        return nullptr;
    }
    if (width <= 0 || height <= 0 || options.Scale < 1 || options.FramesPerSecond < 1 ||
        (width * options.Scale) % 2 != 0 || (height * options.Scale) % 2 != 0) {
        error = "cannot write video '" + path + "': a frame of " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels at scale " + std::to_string(options.Scale) +
                " is not an even size";
        return nullptr;
    }
    std::unique_ptr<VideoWriter> writer(new VideoWriter(path, width, height));
    writer->encoder_ = std::make_unique<Encoder>();
    Encoder& e = *writer->encoder_;
    if (!e.Setup(path, width, height, options)) {
        error = e.error;
        return nullptr;
    }
    e.thread = std::thread([&e] { e.Work(); });
    return writer;
}

VideoWriter::~VideoWriter() {
    std::string ignored;
    Finish(ignored);
}

bool VideoWriter::Add(const Picture& picture) {
    Encoder& e = *encoder_;
    if (picture.Width() != width_ || picture.Height() != height_) {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (e.error.empty())
            e.error = "cannot write video '" + path_ + "': the picture changed its size to " +
                      std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
        e.failed = true;
        return false;
    }
    std::vector<uint32_t> buffer;
    {
        std::unique_lock<std::mutex> lock(e.mutex);
        e.space.wait(lock, [&] { return e.queue.size() < e.queueLimit || e.failed; });
        if (e.failed || e.closing) return false;
        if (!e.spare.empty()) {
            buffer = std::move(e.spare.back());
            e.spare.pop_back();
        }
    }
    buffer.assign(picture.Words().begin(), picture.Words().end());
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.queue.push_back(std::move(buffer));
    }
    e.ready.notify_one();
    ++added_;
    return true;
}

bool VideoWriter::Finish(std::string& error) {
    Encoder& e = *encoder_;
    if (e.thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(e.mutex);
            e.closing = true;
        }
        e.ready.notify_one();
        e.thread.join();
    }
    if (!e.failed) return true;
    error = e.error;
    return false;
}

}  // namespace ambrel
