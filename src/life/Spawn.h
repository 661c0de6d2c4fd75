#pragma once
#include "world/World.h"

namespace ambrel {

void Spawn(World& world);

}  // namespace ambrel
