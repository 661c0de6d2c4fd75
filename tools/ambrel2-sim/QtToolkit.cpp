// The runner's pictures through Qt: bitmaps in, PNG and BMP out, the window
// and the chart drawn offscreen.
#include "Toolkit.h"
#include "platform/QtImageIO.h"
#include "window/OffscreenRender.h"
#include "window/QtHistoryChart.h"

namespace ambrel::sim {

const Toolkit& BuiltToolkit() {
    static QtImageDecoder decoder;
    static QtImageWriter writer;
    static const Toolkit toolkit{
        &decoder, &writer, RenderWindowToPng,
        [](const std::vector<HistorySample>& samples, const std::string& path, std::string& error) {
            return WriteHistoryChart(samples, path, error);
        },
        nullptr};
    return toolkit;
}

}  // namespace ambrel::sim
