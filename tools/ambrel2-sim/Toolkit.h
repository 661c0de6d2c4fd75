#pragma once
#include <functional>
#include <string>
#include <vector>

#include "display/HistorySample.h"
#include "environment/ImageDecoder.h"

namespace ambrel {
class ControlModel;
}

namespace ambrel::sim {

// What the runner can do only through a toolkit: read bitmaps, encode PNG and
// BMP pictures, draw the window and the chart. A build without Qt leaves every
// part empty; the runner then refuses the options that need one.
struct Toolkit {
    ImageDecoder* Decoder = nullptr;
    ImageWriter* Writer = nullptr;
    std::function<bool(ControlModel&, const std::string& pngPath, std::string& error)> RenderView;
    std::function<bool(const std::vector<HistorySample>&, const std::string& path,
                       std::string& error)>
        WriteChart;
    // Where the toolkit leaves the drawing to a runner of its own (whose
    // window libraries this one then never loads): starts that runner in
    // this process's place with the same arguments. Returns only when it
    // could not, with the reason.
    std::function<void(const std::vector<std::string>& args, std::string& error)>
        StartDrawingRunner;
};

// The toolkit this build was made with: Qt's, or the empty one.
const Toolkit& BuiltToolkit();

}  // namespace ambrel::sim
