#include "world/Pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

namespace ambrel {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kChunkBytes = sizeof(Creature) * CreaturePool::kChunk;
constexpr size_t kChunkAlloc = (kChunkBytes + kHugePage - 1) / kHugePage * kHugePage;
}  // namespace

void CreaturePool::ChunkFree::operator()(Creature* p) const {
    std::free(p);
}

CreaturePool::Chunk CreaturePool::NewChunk(bool zeroed) {
    void* memory = std::aligned_alloc(kHugePage, kChunkAlloc);
    if (memory == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(memory, kChunkAlloc, MADV_HUGEPAGE);  // a hint; without it the pool works the same
#endif
    if (zeroed) std::memset(memory, 0, kChunkBytes);
    return Chunk(static_cast<Creature*>(memory));
}

CreaturePool::Chunk CreaturePool::GrowthChunk() {
    Chunk chunk = spare_.valid() ? spare_.get() : NewChunk();
    // A store past its first chunk is likely to grow on; a small world makes
    // no spare.
    if (growAhead_ && !chunks_.empty()) {
        try {
            spare_ = std::async(std::launch::async, [] { return NewChunk(); });
        } catch (const std::system_error&) {
            // No thread to spare: the next chunk is made when it is needed.
        }
    }
    return chunk;
}

CreatureId CreaturePool::Acquire() {
    ++inUse_;
    if (!free_.empty()) {
        const CreatureId id = free_.back();
        free_.pop_back();
        return id;
    }
    const CreatureId id = nextFresh_++;
    if (id / kChunk >= chunks_.size()) {
        chunks_.push_back(GrowthChunk());
        prev_.resize(chunks_.size() * kChunk, kNoCreature);
        next_.resize(chunks_.size() * kChunk, kNoCreature);
        free_.reserve(chunks_.size() * kChunk);  // a death never allocates
    }
    return id;
}

void CreaturePool::Release(CreatureId id) {
    --inUse_;
    free_.push_back(id);
}

void CreaturePool::ReleaseAll() {
    free_.clear();
    nextFresh_ = 1;
    inUse_ = 0;
}

void CreaturePool::Restore(uint32_t nextFresh, std::vector<CreatureId> freeList,
                           const std::vector<CreatureId>& prev,
                           const std::vector<CreatureId>& next) {
    const size_t chunks = (size_t(nextFresh) + kChunk - 1) / kChunk;
    chunks_.clear();
    for (size_t i = 0; i < chunks; ++i) chunks_.push_back(NewChunk(false));
    // The records the caller fills are written once, not zeroed first.
    std::memset(&(*this)[0], 0, sizeof(Creature));
    if (chunks > 0) {
        Creature* first = &(*this)[nextFresh - 1] + 1;
        Creature* end = chunks_.back().get() + kChunk;
        std::memset(static_cast<void*>(first), 0, size_t(end - first) * sizeof(Creature));
    }
    prev_.assign(chunks * kChunk, kNoCreature);
    next_.assign(chunks * kChunk, kNoCreature);
    std::copy(prev.begin(), prev.end(), prev_.begin());
    std::copy(next.begin(), next.end(), next_.begin());
    nextFresh_ = nextFresh;
    inUse_ = nextFresh - 1 - freeList.size();
    free_ = std::move(freeList);
    free_.reserve(chunks * kChunk);  // a death never allocates
}

}  // namespace ambrel
