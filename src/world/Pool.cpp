#include "world/Pool.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace ambrel {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kChunkBytes = sizeof(Creature) * CreaturePool::kChunk;
constexpr size_t kChunkAlloc = (kChunkBytes + kHugePage - 1) / kHugePage * kHugePage;
}  // namespace

void CreaturePool::ChunkFree::operator()(Creature* p) const { std::free(p); }

CreaturePool::Chunk CreaturePool::NewChunk() {
    void* memory = std::aligned_alloc(kHugePage, kChunkAlloc);
    if (memory == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(memory, kChunkAlloc, MADV_HUGEPAGE);  // a hint; without it the pool works the same
#endif
    std::memset(memory, 0, kChunkBytes);
    return Chunk(static_cast<Creature*>(memory));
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
        chunks_.push_back(NewChunk());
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

}  // namespace ambrel
