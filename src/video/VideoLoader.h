#pragma once
// Loads the video library (the only code that links FFmpeg) the first time a
// video is written or read, so that programs which make no video never pay
// for FFmpeg's start-up.
#include <string>
#include <vector>

#include "video/VideoModule.h"

namespace ambrel {

// The library's table, loaded once and kept for the process's lifetime.
// nullptr and a reason such as "the video library could not be loaded (...)"
// when it cannot be loaded or belongs to another build.
const video_module::Table* LoadVideoModule(std::string& reason);

// The files tried in order: beside the running program, then the installed
// place reached from the program's folder.
std::vector<std::string> VideoModuleCandidates();

// For tests only: loads from this file instead of the fixed places (empty:
// the fixed places again) and forgets a library loaded before.
void UseVideoModuleForTest(const std::string& file);

}  // namespace ambrel
