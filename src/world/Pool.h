#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "world/Creature.h"

namespace ambrel {

// Records in fixed chunks: addresses never move, released records are
// recycled through a free list. Index 0 is never handed out. Beside each
// record the pool keeps the index of its predecessor in its kind list, so a
// creature can leave the middle of a list in constant time.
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
    size_t InUse() const { return inUse_; }

private:
    // A frame visits every record once, each on its own pages; chunks on huge
    // pages spare most of the TLB misses of that walk.
    struct ChunkFree {
        void operator()(Creature* p) const;
    };
    using Chunk = std::unique_ptr<Creature[], ChunkFree>;
    static Chunk NewChunk();

    std::vector<Chunk> chunks_;
    std::vector<CreatureId> prev_;
    std::vector<CreatureId> free_;
    uint32_t nextFresh_ = 1;
    size_t inUse_ = 0;
};

}  // namespace ambrel
