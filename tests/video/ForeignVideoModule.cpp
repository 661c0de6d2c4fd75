// Stand-ins for a video library of another build: one whose table says so,
// (with AMBREL_NO_ENTRY) one without the entry point at all, and (linked to a
// library it cannot find) one like the real one where FFmpeg is missing.
#include "video/VideoModule.h"

#ifndef AMBREL_NO_ENTRY
namespace {
const ambrel::video_module::Table kOther = {
    ambrel::video_module::kInterface + 1, "0.0-other", nullptr, nullptr, nullptr, nullptr, nullptr};
}

extern "C" __attribute__((visibility("default"))) const ambrel::video_module::Table*
ambrel2_video_module() {
    return &kOther;
}
#else
extern "C" __attribute__((visibility("default"))) int ambrel2_something_else() {
    return 0;
}
#endif

#ifdef AMBREL_UNFOUND_DEPENDENCY
int UnfoundDependency();
extern "C" __attribute__((visibility("default"))) int ambrel2_uses_dependency() {
    return UnfoundDependency();
}
#endif
