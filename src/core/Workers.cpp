/*
 * Hands one task at a time to all threads. Raising generation_ publishes it and wakes them; each
 * lowers running_ when done. Start and the destructor wait for zero first, so no worker reads
 * task_ or quit_ while they change.
 */
#include "core/Workers.h"

#include <algorithm>

namespace ambrel {

WorkerPool::WorkerPool(int workers) : workers_(std::max(workers, 0)) {}

WorkerPool::~WorkerPool() {
    Wait();
    quit_ = true;
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkerPool::Start(std::function<void(int)> task) {
    Wait();
    if (threads_.empty() && workers_ > 0) {
        threads_.reserve(size_t(workers_));
        for (int i = 0; i < workers_; ++i) threads_.emplace_back([this, i] { Loop(i); });
    }
    task_ = std::move(task);
    // Set before generation_ rises, or a quick worker could count down from the old value.
    running_.store(Size(), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
}

void WorkerPool::Wait() {
    for (int left = running_.load(std::memory_order_acquire); left != 0;
         left = running_.load(std::memory_order_acquire))
        running_.wait(left, std::memory_order_acquire);
}

void WorkerPool::RunParts(const std::function<void(int)>& part) {
    Start(part);
    part(Size());
    Wait();
}

void WorkerPool::Loop(int index) {
    // A thread that starts late finds generation_ already past 0 and does not miss the first task.
    uint32_t seen = 0;
    for (;;) {
        generation_.wait(seen, std::memory_order_acquire);
        seen = generation_.load(std::memory_order_acquire);
        if (quit_) return;
        task_(index);
        if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) running_.notify_all();
    }
}

int DefaultThreadCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0, which becomes 1.
    return int(std::clamp(cores, 1u, 8u));
}

}  // namespace ambrel
