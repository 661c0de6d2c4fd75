/*
 * Checks that the worker pool runs its parts once each and waits for them, and that the thread
 * count setting creates and drops the pool.
 */
#include "core/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "world/World.h"

namespace ambrel {
namespace {

// Gives more workers than cores, so some must share one. It still returns 1 when the core count is
// unknown and reported as 0.
int ManyMoreThanCores() {
    return int(std::thread::hardware_concurrency()) * 2 + 1;
}

// Every part runs exactly once per round, the last on the caller, and a
// round's writes are all seen when it returns.
TEST(WorkerPool, RunsEveryPartOnceARound) {
    for (const int workers : {1, 3, ManyMoreThanCores()}) {
        WorkerPool pool(workers);
        ASSERT_EQ(pool.Size(), workers);
        // One slot more than there are workers, for the caller's part. Plain integers suffice
        // because each part touches only its own slot and a round ends before the next begins.
        std::vector<int> runs(size_t(workers) + 1, 0);
        std::vector<std::thread::id> where(runs.size());
        for (int round = 0; round < 200; ++round)
            pool.RunParts([&](int part) {
                ++runs[size_t(part)];
                where[size_t(part)] = std::this_thread::get_id();
            });
        for (const int n : runs) EXPECT_EQ(n, 200) << workers << " workers";
        EXPECT_EQ(where.back(), std::this_thread::get_id());
    }
}

TEST(WorkerPool, StartReturnsAtOnceAndWaitWaitsForAll) {
    WorkerPool pool(4);
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    pool.Start([&](int) {
        while (!go.load()) std::this_thread::yield();
        done.fetch_add(1);
    });
    // The closed gate holds all parts back, so reaching this line shows that Start did not wait
    // for them.
    EXPECT_EQ(done.load(), 0);
    // Must come before Wait, or the parts and the caller would wait for each other forever.
    go.store(true);
    pool.Wait();
    EXPECT_EQ(done.load(), 4);
}

TEST(FrameThreads, OneMeansNoWorkers) {
    World world;
    EXPECT_EQ(FrameThreads(world), 1);
    SetFrameThreads(world, 5);
    EXPECT_EQ(FrameThreads(world), 5);
    SetFrameThreads(world, 1);
    EXPECT_EQ(FrameThreads(world), 1);
    EXPECT_FALSE(world.Workers);
    EXPECT_GE(DefaultThreadCount(), 1);
    EXPECT_LE(DefaultThreadCount(), 8);
}

}  // namespace
}  // namespace ambrel
