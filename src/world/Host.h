#pragma once
#include <map>
#include <string>
#include <vector>

namespace ambrel {

struct World;

// What the engine needs of the window around it. The control model implements
// it for the window and the headless runner; this base keeps plain state so
// that the engine runs (and is tested) without any front end.
class Host {
public:
    virtual ~Host() = default;

    // A pump point: pending user input may be handled here, between turns.
    virtual void Pump(World& world);
    // Called at the start of every frame, before Iteration increases.
    virtual void FrameStart(World& world);
    // A conversion or file error, shown to the user in one message box.
    virtual void ShowMessage(const std::string& text);
    // A picture was found nowhere, so the background is black; no message box.
    virtual void PictureNotFound(const std::string&) {}
    // Caption of a value label ("laFF", "laIteration", "lScaleV", ...).
    virtual void SetLabel(const std::string& name, const std::string& text);
    // Writes the text of eMutationValue; a real change runs ReadMutationValue.
    virtual void SetMutationText(World& world, const std::string& text);
    // Trackbars "tbScale" (1..100) and "tbTimeScale" (1..200).
    virtual int TrackbarPosition(const std::string& name) const;
    // Clamps into the range; a real change runs tbScaleChange.
    virtual void MoveTrackbar(World& world, const std::string& name, int position);

    // State kept by this base implementation.
    std::map<std::string, std::string> Labels;
    std::vector<std::string> Messages;
    std::string MutationText = "0,02";
    int ScalePosition = 50;
    int TimeScalePosition = 5;
    int PumpCount = 0;
};

}  // namespace ambrel
