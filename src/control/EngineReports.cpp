#include <string>

#include "control/ControlModel.h"
#include "display/Views.h"

// The one place where the engine's readouts and events meet the window's
// controls: each readout has its label, each event the control it moves.
namespace ambrel {
namespace {

const char* LabelOf(Readout readout) {
    switch (readout) {
        case Readout::Fitness:
            return "laFF";
        case Readout::Iteration:
            return "laIteration";
        case Readout::BlueCount:
            return "laBCount";
        case Readout::TotalCount:
            return "laTotalCount";
        case Readout::BestId:
            return "laBestId";
        case Readout::BestAge:
            return "laBestAge";
        case Readout::BestFuel:
            return "laBestFuel";
        case Readout::BestGeneration:
            return "laBestGeneration";
        case Readout::GeneVersion:
            return "laGenVersion";
        case Readout::VerticalScale:
            return "lScaleV";
        case Readout::TimeScale:
            return "lScaleH";
    }
    return "";
}

const char* TrackbarOf(Scale scale) {
    return scale == Scale::Vertical ? "tbScale" : "tbTimeScale";
}

}  // namespace

void ControlModel::Pump(World&) {
    ++PumpCount;
    NotePump();
    // A handler that pumps (bReset does) must not re-enter the front end's dispatch.
    if (!PumpHook || pumpDepth_ > 0) return;
    dispatching_ = pumpPlace_;
    ++pumpDepth_;
    PumpHook();
    --pumpDepth_;
}

void ControlModel::FrameStart(World&) {
    turnPumps_ = 0;
    if (FrameStartHook) FrameStartHook();
}

void ControlModel::Show(Readout readout, const std::string& text) {
    const char* name = LabelOf(readout);
    Labels[name] = text;
    const auto i = static_cast<size_t>(readout);
    if (i >= readoutLabels_.size()) {  // a readout newer than the table
        if (Has(name)) SetCaption(name, text);
        return;
    }
    if (!readoutLooked_[i]) {
        readoutLabels_[i] = Has(name) ? &At(name) : nullptr;
        readoutLooked_[i] = true;
    }
    Control* label = readoutLabels_[i];
    if (!label || label->Text == text) return;
    label->Text = text;
    Changed(*label);
}

void ControlModel::ShowMessage(const std::string& text) {
    MessagesShown.push_back(text);
    if (MessageHook) MessageHook(text);
}

void ControlModel::PictureNotFound(const std::string& fileName) {
    if (PictureNotFoundHook) PictureNotFoundHook(fileName);
}

// The edit's handler reads the text back, as when the user types it.
void ControlModel::MutationChosen(World&, const std::string& text) {
    SetText("eMutationValue", text);
}

// The trackbar clamps the position; a real change redraws with the new scale.
void ControlModel::ScaleWanted(World&, Scale scale, int position) {
    SetPosition(TrackbarOf(scale), position);
}

void ControlModel::ScalePositionChanged(const Control& c) {
    Views& views = ViewsOf(world_);
    if (c.Name == TrackbarOf(Scale::Vertical))
        views.ScalePosition = c.Position;
    else if (c.Name == TrackbarOf(Scale::Time))
        views.TimeScalePosition = c.Position;
}

}  // namespace ambrel
