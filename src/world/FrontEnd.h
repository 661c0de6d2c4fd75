#pragma once
#include <string>

namespace ambrel {

struct World;

// The values the engine shows beside its pictures. Each is reported as the
// text to show, formatted only when the engine shows it.
enum class Readout {
    Fitness,     // the best fitness so far
    Iteration,   // the frame counter
    BlueCount,   // living blues
    TotalCount,  // blues born so far
    BestId,      // the best creature, "" when there is none
    BestAge,
    BestFuel,
    BestGeneration,
    GeneVersion,    // saves of the best gene since it was loaded or cleared
    VerticalScale,  // "*N": the graph's mass scale
    TimeScale,      // "*N": frames between two displayed ones
};

// The graph's two scales, each set by a position the front end owns.
enum class Scale { Vertical, Time };

// What the engine tells the front end around it, and the points where the
// front end may act. Every default does nothing, so the engine runs (and is
// tested) without a front end; the engine never names a control.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // A pump point: pending user input may be handled here, between turns.
    virtual void Pump(World&) {}
    // Called at the start of every frame, before Iteration increases.
    virtual void FrameStart(World&) {}
    // A new text for one readout.
    virtual void Show(Readout, const std::string&) {}
    // A conversion or file error, shown to the user in one message box.
    virtual void ShowMessage(const std::string&) {}
    // A picture was found nowhere, so the background is black; no message box.
    virtual void PictureNotFound(const std::string&) {}
    // The mutation cycle chose a new value, shown as text; a front end that
    // holds the value as text reads it back from there.
    virtual void MutationChosen(World&, const std::string&) {}
    // The automatic scale wants a scale's position moved (before any clamping).
    virtual void ScaleWanted(World&, Scale, int) {}
};

}  // namespace ambrel
