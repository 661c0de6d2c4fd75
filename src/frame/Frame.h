#pragma once
#include "world/World.h"

namespace ambrel {

// Advances the world by one frame. Returns false when a file error of the
// automatic gene save ended the frame early: the run must end.
bool RunFrame(World& world);

}  // namespace ambrel
