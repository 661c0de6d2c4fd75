#pragma once
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "world/Creature.h"

namespace ambrel {

// Asks the caches for the line holding p. The empty asm keeps the request
// even where the optimiser sees that nothing reads the result of the chain
// of hints that led to it.
inline void Prefetch(const void* p) {
    __builtin_prefetch(p);
    asm volatile("" : : "r"(p));
}

// Records in fixed chunks: addresses never move, released records are
// recycled through a free list. Index 0 is never handed out. Beside each
// record the pool keeps the index of its predecessor in its kind list, so a
// creature can leave the middle of a list in constant time, and a dense copy
// of its Next, so a walk can look ahead without touching records.
class CreaturePool {
  public:
    static constexpr uint32_t kChunk = 1024;

    CreaturePool() = default;
    CreatureId Acquire();  // contents of the record are unspecified
    void Release(CreatureId id);
    void ReleaseAll();

    Creature& operator[](CreatureId id) { return chunks_[id / kChunk][id % kChunk]; }
    const Creature& operator[](CreatureId id) const { return chunks_[id / kChunk][id % kChunk]; }
    CreatureId& Prev(CreatureId id) { return prev_[id]; }
    // Kept equal to the record's Next by the store; only a hint for
    // prefetching, so a record whose Next is written elsewhere stays correct.
    CreatureId& NextHint(CreatureId id) { return next_[id]; }
    CreatureId NextHint(CreatureId id) const { return next_[id]; }
    // Every index below this addresses a record.
    size_t Capacity() const { return prev_.size(); }
    // Asks the caches for bytes [0, bytes) of the record and returns its
    // successor hint, for a walk that looks ahead of itself. An id outside
    // the pool (a stale hint) asks for nothing and gives none.
    CreatureId FetchAhead(CreatureId id, size_t bytes) const {
        if (id == kNoCreature || id >= Capacity()) return kNoCreature;
        const auto first = reinterpret_cast<uintptr_t>(&(*this)[id]);
        for (uintptr_t line = first & ~uintptr_t(63); line < first + bytes; line += 64)
            Prefetch(reinterpret_cast<const void*>(line));
        return next_[id];
    }
    size_t InUse() const { return inUse_; }
    // Whether a growing store has its next chunk made on a thread of its own
    // (the default); a world held to one thread makes each in place.
    void GrowAhead(bool on) { growAhead_ = on; }

    // What a world file keeps: the indices handed out so far and the order in
    // which released ones come back, both visible in later histories.
    uint32_t NextFresh() const { return nextFresh_; }
    const std::vector<CreatureId>& FreeList() const { return free_; }
    const std::vector<CreatureId>& PrevList() const { return prev_; }
    const std::vector<CreatureId>& NextList() const { return next_; }
    // A pool that hands out as the saved one did. prev and next hold
    // nextFresh entries; records 1 .. nextFresh - 1 are left for the caller
    // to fill, the rest are zero.
    void Restore(uint32_t nextFresh, std::vector<CreatureId> freeList,
                 const std::vector<CreatureId>& prev, const std::vector<CreatureId>& next);

  private:
    // A frame visits every record once, each on its own pages; chunks on huge
    // pages spare most of the TLB misses of that walk.
    struct ChunkFree {
        void operator()(Creature* p) const;
    };
    using Chunk = std::unique_ptr<Creature[], ChunkFree>;
    static Chunk NewChunk();  // zeroed
    static Chunk TouchedChunk();
    // A zeroed chunk for the store's growth. The kernel clears the pages of
    // a fresh chunk as they are first touched, some 9 MB at a time: a growing
    // store has the next one made and touched on a thread of its own while
    // it fills this.
    Chunk GrowthChunk();

    std::vector<Chunk> chunks_;
    std::future<Chunk> spare_;  // zeroed and never handed out, once the store grows
    std::vector<CreatureId> prev_;
    std::vector<CreatureId> next_;
    std::vector<CreatureId> free_;
    uint32_t nextFresh_ = 1;
    bool growAhead_ = true;
    size_t inUse_ = 0;
};

}  // namespace ambrel
