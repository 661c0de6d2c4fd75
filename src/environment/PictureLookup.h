#pragma once
#include <optional>
#include <string>

#include "world/World.h"

namespace ambrel {

// Where a picture is read from: the working folder first; a name without a
// folder is then looked for in each of the world's PictureFolders in order.
// Nothing when the picture exists nowhere.
std::optional<std::string> FindPicture(const World& world, const std::string& fileName);

}  // namespace ambrel
