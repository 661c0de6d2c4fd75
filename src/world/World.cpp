#include "world/World.h"

namespace ambrel {

World::World()
    : GridData(static_cast<size_t>(2) * kGridSide * kGridSide, kNoCreature),
      DefaultGene(std::make_unique<Creature>()) {
    InitFreshRecord(*DefaultGene);
    DnaPicture.Reset(kBrainPictureWidth, kBrainPictureHeight, 0x00FFFFFF);
    Bg.Reset(kGridSide, kGridSide, 0);
    Field.Reset(kGridSide, kGridSide, 0);
}

std::string World::PathOf(const std::string& fileName) const {
    if (WorkDir.empty() || fileName.empty() || fileName[0] == '/') return fileName;
    return WorkDir + "/" + fileName;
}

}  // namespace ambrel
