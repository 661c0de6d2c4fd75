#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace ambrel {

// Threads beside the frame's own. A task runs on every worker at once while
// the frame's thread goes on with its own work, then waits for all of them;
// meanwhile the frame's thread changes nothing the task reads. A worker
// reads the world and never changes it.
class WorkerPool {
  public:
    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Size() const { return workers_; }
    // Starts task(worker index) on every worker and returns at once.
    void Start(std::function<void(int)> task);
    // Returns when every worker has returned from the task.
    void Wait();
    // part(i) for every i below Size() + 1, the last on the calling thread;
    // returns when all are done.
    void RunParts(const std::function<void(int)>& part);
    // The walk order of a list (creature ids), kept here to spare an
    // allocation per frame.
    std::vector<uint32_t> Order;

  private:
    void Loop(int index);

    // The threads are made by the first task: most worlds never split a
    // scan, and a short run is spared starting and ending them.
    int workers_;
    std::vector<std::thread> threads_;
    std::function<void(int)> task_;
    std::atomic<uint32_t> generation_{0};
    std::atomic<int> running_{0};
    bool quit_ = false;  // written before a generation, read after it
};

// The machine's cores, at most 8.
int DefaultThreadCount();

}  // namespace ambrel
