#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "display/Views.h"
#include "frame/Redraw.h"
#include "world/FrontEnd.h"
#include "world/SettingsRead.h"
#include "world/World.h"

namespace ambrel {

// A front end for engine tests: keeps what the engine reports and answers as
// the window does. A changed mutation text is read back; a scale moves within
// its trackbar's range and a real move redraws.
class RecordingFrontEnd : public FrontEnd {
  public:
    RecordingFrontEnd() = default;
    explicit RecordingFrontEnd(World& world) { world.Front = this; }

    void Pump(World&) override { ++Pumps; }
    void Show(Readout readout, const std::string& text) override { Shown[readout] = text; }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void PictureNotFound(const std::string& fileName) override {
        PicturesNotFound.push_back(fileName);
    }
    void MutationChosen(World& world, const std::string& text) override {
        if (text == MutationText) return;
        MutationText = text;
        if (auto message = ReadMutationValue(world, text)) ShowMessage(*message);
    }
    void ScaleWanted(World& world, Scale scale, int position) override {
        Views& views = ViewsOf(world);
        const bool vertical = scale == Scale::Vertical;
        int32_t& current = vertical ? views.ScalePosition : views.TimeScalePosition;
        position = std::clamp(position, 1, vertical ? 100 : 200);
        if (position == current) return;
        current = position;
        tbScaleChange(world);
    }

    bool WasShown(Readout readout) const { return Shown.count(readout) > 0; }
    // The latest text of a readout, "" when it was never shown.
    std::string Text(Readout readout) const {
        auto it = Shown.find(readout);
        return it == Shown.end() ? std::string() : it->second;
    }

    std::map<Readout, std::string> Shown;
    std::vector<std::string> Messages;
    std::vector<std::string> PicturesNotFound;
    std::string MutationText = "0,02";
    int Pumps = 0;
};

}  // namespace ambrel
