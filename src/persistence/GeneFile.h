#pragma once
#include <string>

#include "core/SafeFile.h"
#include "world/World.h"

namespace ambrel {

inline const char* const kGeneFileName = "Ambrel2.dna";

// Writes Best to the gene file (atomically) and reads it back as DefaultGene.
// Returns false when a file error was reported; nothing changed then.
bool SaveGene(World& world);
// Returns false when a file error was reported (a missing file is no error).
bool LoadGene(World& world, const std::string& fileName, bool explicitLoad);

}  // namespace ambrel
