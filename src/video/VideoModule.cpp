// The video library's one exported symbol: the table its loader checks and uses.
#include "video/VideoModule.h"

#include "video/VideoModuleParts.h"

namespace ambrel::video_module {
namespace {

const Table kTable = {
    kInterface, AMBREL_VERSION, OpenEncoder, EncodeFrame, FinishEncoder, CloseEncoder, DecodeVideo,
};

}  // namespace
}  // namespace ambrel::video_module

extern "C" __attribute__((visibility("default"))) const ambrel::video_module::Table*
ambrel2_video_module() {
    return &ambrel::video_module::kTable;
}
