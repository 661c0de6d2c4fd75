#include "world/Pool.h"

namespace ambrel {

CreaturePool::CreaturePool() {}

CreatureId CreaturePool::Acquire() {
    ++inUse_;
    if (!free_.empty()) {
        const CreatureId id = free_.back();
        free_.pop_back();
        return id;
    }
    const CreatureId id = nextFresh_++;
    if (id / kChunk >= chunks_.size()) {
        chunks_.emplace_back(new Creature[kChunk]());
        prev_.resize(chunks_.size() * kChunk, kNoCreature);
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
