#pragma once
#include <string>

#include "world/World.h"

namespace ambrel {

constexpr int kMaxBackgroundSide = 16384;

// Replaces the background by the named file (looked up in WorkDir), or by a
// black square of the field size when no such file exists; then copies the
// field square into the field picture. An undecodable or oversized file shows
// a message, keeps the old picture and returns false.
bool ReadBackground(World& world, const std::string& fileName);
// Pads the background with black up to the field square (after the field grows).
void PadBackground(World& world);

void LayMark(World& world, const Creature& c);
void FadeMarks(World& world);
void ClearMarks(World& world);

}  // namespace ambrel
