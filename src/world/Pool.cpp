#include "world/Pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>

namespace ambrel {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kChunkBytes = sizeof(Creature) * CreaturePool::kChunk;
constexpr size_t kChunkAlloc = (kChunkBytes + kHugePage - 1) / kHugePage * kHugePage;
}  // namespace

void CreaturePool::ChunkFree::operator()(Creature* p) const {
    munmap(p, kChunkAlloc);
}

// Straight from the kernel, whose fresh pages read as zero and are cleared
// only when first touched: a small world pays for the pages its records use,
// not for the whole chunk.
CreaturePool::Chunk CreaturePool::NewChunk() {
    const size_t span = kChunkAlloc + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    // The chunk starts on a huge page; the slack on either side goes back.
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = first + kChunkAlloc;
    if (first > start) munmap(raw, first - start);
    if (start + span > last) munmap(reinterpret_cast<void*>(last), start + span - last);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(first), kChunkAlloc, MADV_HUGEPAGE);  // a hint only
#endif
    return Chunk(reinterpret_cast<Creature*>(first));
}

// The spare's pages are touched where it is made, so the kernel clears them
// there and not in the middle of a frame.
CreaturePool::Chunk CreaturePool::TouchedChunk() {
    Chunk chunk = NewChunk();
    auto* bytes = reinterpret_cast<volatile uint8_t*>(chunk.get());
    for (size_t at = 0; at < kChunkBytes; at += 4096) bytes[at] = 0;
    return chunk;
}

CreaturePool::Chunk CreaturePool::GrowthChunk() {
    Chunk chunk = spare_.valid() ? spare_.get() : NewChunk();
    // A store past its first chunk is likely to grow on; a small world makes
    // no spare.
    if (growAhead_ && !chunks_.empty()) {
        try {
            spare_ = std::async(std::launch::async, [] { return TouchedChunk(); });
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
    // Fresh chunks are zero: the caller fills records 1 .. nextFresh - 1.
    for (size_t i = 0; i < chunks; ++i) chunks_.push_back(NewChunk());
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
