/*
 * Copies pictures on the caller's thread into a bounded queue, which a worker thread empties into
 * the video library's encoder. Open creates the codec before it starts the worker; from then until
 * the join only the worker uses the codec. One mutex guards the queue, the spare buffers and the
 * error, while ready wakes the worker and space wakes Add. Finish sets closing, and the worker
 * then encodes what is left, completes the file and ends.
 */
#include "video/VideoWriter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "video/VideoLoader.h"

namespace ambrel {
namespace {

bool HasEnding(const std::string& path, const std::string& ending) {
    if (path.size() <= ending.size()) return false;
    std::string tail = path.substr(path.size() - ending.size());
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return tail == ending;
}

}  // namespace

bool IsVideoPath(const std::string& path) {
    return HasEnding(path, ".mp4") || HasEnding(path, ".webm");
}

// The queue and the thread; the video library does the encoding.
struct VideoWriter::Encoder {
    // The join returns only if closing was set before, which ~VideoWriter ensures through Finish.
    // After a failed Open there is no thread and codec is null, which CloseEncoder allows.
    ~Encoder() {
        if (thread.joinable()) thread.join();
        if (video) video->CloseEncoder(codec);
    }

    void Work();
    void Fail(const std::string& message) {
        std::lock_guard<std::mutex> lock(mutex);
        if (error.empty()) error = message;
        failed = true;
        space.notify_all();
    }

    const video_module::Table* video = nullptr;
    video_module::Encoder* codec = nullptr;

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

void VideoWriter::Encoder::Work() {
    std::string message;
    for (;;) {
        std::vector<uint32_t> words;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return !queue.empty() || closing; });
            // Reached empty only when closing is set, so queued frames are taken before the thread
            // ends.
            if (queue.empty()) break;
            words = std::move(queue.front());
            queue.pop_front();
        }
        space.notify_one();
        // Runs without the lock, so Add can queue more during a slow encode. After a failure the
        // loop goes on taking frames but drops them.
        if (!failed && !video->EncodeFrame(codec, words.data(), message)) Fail(message);
        std::lock_guard<std::mutex> lock(mutex);
        spare.push_back(std::move(words));
    }
    if (!failed && !video->FinishEncoder(codec, message)) Fail(message);
}

VideoWriter::VideoWriter(std::string path, int width, int height)
    : path_(std::move(path)), width_(width), height_(height) {}

std::unique_ptr<VideoWriter> VideoWriter::Open(const std::string& path, int width, int height,
                                               const VideoOptions& options, std::string& error) {
    if (!IsVideoPath(path)) {
        error = "cannot write video '" + path + "': the name must end in .mp4 or .webm";
        return nullptr;
    }
    // 4:2:0 video stores colour at half width and height, hence the even sides: 75 x 50 is refused
    // at scale 1 but passes at scale 2 as 150 x 100.
    if (width <= 0 || height <= 0 || options.Scale < 1 || options.FramesPerSecond < 1 ||
        (width * options.Scale) % 2 != 0 || (height * options.Scale) % 2 != 0) {
        error = "cannot write video '" + path + "': a frame of " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels at scale " + std::to_string(options.Scale) +
                " is not an even size";
        return nullptr;
    }
    std::string reason;
    const video_module::Table* video = LoadVideoModule(reason);
    if (!video) {
        error = "cannot write video '" + path + "': " + reason;
        return nullptr;
    }
    std::unique_ptr<VideoWriter> writer(new VideoWriter(path, width, height));
    writer->encoder_ = std::make_unique<Encoder>();
    Encoder& e = *writer->encoder_;
    e.video = video;
    // A limit of 0 would leave Add waiting for room that never comes.
    e.queueLimit = size_t(std::max(1, options.QueueFrames));
    e.codec = video->OpenEncoder(path, width, height, options, error);
    if (!e.codec) return nullptr;
    e.thread = std::thread([&e] { e.Work(); });
    return writer;
}

VideoWriter::~VideoWriter() {
    std::string ignored;
    Finish(ignored);
}

bool VideoWriter::Add(const Picture& picture) {
    Encoder& e = *encoder_;
    // EncodeFrame gets only a pointer and reads width x height words, so a smaller picture would
    // be read past its end.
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
    // Copied outside the lock into a recycled buffer, which needs no new allocation once it is
    // large enough. The room found above still exists afterwards as long as one thread calls Add,
    // because the worker only removes entries.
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
            // Set under the lock, or the worker could miss it between testing its condition and
            // going to sleep.
            std::lock_guard<std::mutex> lock(e.mutex);
            e.closing = true;
        }
        e.ready.notify_one();
        e.thread.join();
    }
    // The worker has been joined, so error can be read without the lock.
    if (!e.failed) return true;
    error = e.error;
    return false;
}

}  // namespace ambrel
