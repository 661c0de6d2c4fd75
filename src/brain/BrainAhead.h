#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "brain/Kernel.h"
#include "world/World.h"

namespace ambrel {

class WorkerPool;

// Neuron sums of the blue walk's coming creatures, weighed by the workers
// while the walk is still behind them. The frame's thread hands each job the
// senses it predicts the creature's refresh will find (the view of creatures
// and of the background, the hearing slots); a worker weighs those slots with
// the creature's weights and copies out the weights of the first kPartCols
// slots. In the turn the receptors are refreshed exactly as ever, each
// predicted slot that came out different is corrected term by term, and the
// slots only the turn knows (memory, hunger, time, random) are weighed then.
// The sums are integers, so the result is the plain evaluation's, bit for bit.
class BrainAhead {
  public:
    explicit BrainAhead(WorkerPool& pool);
    ~BrainAhead();
    BrainAhead(const BrainAhead&) = delete;
    BrainAhead& operator=(const BrainAhead&) = delete;

    // The blue pass; the workers run between the two.
    void BeginPass();
    void EndPass();
    bool Active() const { return active_; }
    // The walk has reached id: its job becomes the current one, and the
    // creatures ahead are handed to the workers.
    void Step(World& world, CreatureId id);
    // EvaluateBrain from the current job; false when there is none for c
    // (the caller then evaluates the plain way).
    bool Evaluate(World& world, Creature& c);
    // The record is about to be written over: no job may go on reading it.
    void Forget(const Creature& record);

    // Evaluations that used a job, and corrected slots, since construction.
    int64_t Used() const { return used_; }
    int64_t Corrected() const { return corrected_; }

  private:
    struct Job;
    static constexpr int kRing = 32;
    static constexpr int kAhead = 16;  // below kRing - 1: a job's slot is free when fed again

    static constexpr int kEffectorRows = kDnaRows - kMemoryCount;

    static constexpr int kResultsAhead = 3;
    static constexpr int kSlotAhead = 2;

    void FetchResults(const Job& job);
    void FetchSlot(const Job& job);
    bool AwaitFeed(uint64_t seq);
    void Work();
    void Feed(World& world);
    void Restart(World& world, CreatureId from);
    bool Claim(uint64_t seq);
    void Release(uint64_t seq);
    void ReleaseCurrent();
    void CancelOutstanding();

    WorkerPool& pool_;
    std::unique_ptr<Job[]> ring_;
    // Each on a line of its own: the workers poll them, the frame's thread
    // keeps its own state apart.
    alignas(64) std::atomic<uint64_t> published_{0};  // jobs below this sequence are fed
    alignas(64) std::atomic<uint64_t> ticket_{0};     // the next sequence a worker takes
    alignas(64) std::atomic<bool> over_{false};
    // The frame's thread alone:
    alignas(64) bool active_ = false;
    uint64_t fed_ = 0;            // the next sequence to feed
    uint64_t next_ = 0;           // the oldest fed job not yet met by the walk
    uint64_t current_ = kNone;    // the job of the creature whose turn it is
    CreatureId feedId_ = kNoCreature;
    CreatureId fetchRecord_ = kNoCreature;
    CreatureId fetchCell_ = kNoCreature;
    int64_t used_ = 0;
    int64_t corrected_ = 0;
    static constexpr uint64_t kNone = ~uint64_t(0);
};

// The frame step's hold on the workers for one pass: the blue pass of a world
// with workers and brains on runs ahead, any other pass as before.
class BrainPass {
  public:
    BrainPass(World& world, int kind);
    ~BrainPass();
    BrainPass(const BrainPass&) = delete;
    BrainPass& operator=(const BrainPass&) = delete;
    void Step(CreatureId id) {
        if (ahead_ != nullptr) ahead_->Step(world_, id);
    }

  private:
    World& world_;
    BrainAhead* ahead_ = nullptr;
};

}  // namespace ambrel
