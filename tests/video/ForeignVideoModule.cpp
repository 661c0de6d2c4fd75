// Stand-ins for a video library of another build: one whose table says so,
// and (with AMBREL_NO_ENTRY) one without the entry point at all.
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
