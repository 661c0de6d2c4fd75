/*
 * Gives a new world its empty grid, default gene and blank pictures, sets how many threads serve
 * its frames, and resolves file names against the work folder.
 */
#include "world/World.h"

#include "core/Workers.h"

namespace ambrel {

World::World()
    : GridData(static_cast<size_t>(2) * kGridSide * kGridSide, kNoCreature),
      DefaultGene(std::make_unique<Creature>()) {
    InitFreshRecord(*DefaultGene);
    DnaPicture.Reset(kBrainPictureWidth, kBrainPictureHeight, 0x00FFFFFF);
    Bg.Reset(kGridSide, kGridSide, 0);
    Field.Reset(kGridSide, kGridSide, 0);
}

void SetFrameThreads(World& world, int threads) {
    world.Workers.reset();
    world.Pool.GrowAhead(threads > 1);
    // The frame's own thread counts as one, so 4 threads make a pool of 3 workers.
    if (threads > 1) world.Workers = std::make_shared<WorkerPool>(threads - 1);
}

int FrameThreads(const World& world) {
    return world.Workers ? world.Workers->Size() + 1 : 1;
}

std::string World::PathOf(const std::string& fileName) const {
    if (WorkDir.empty() || fileName.empty() || fileName[0] == '/') return fileName;
    return WorkDir + "/" + fileName;
}

}  // namespace ambrel
