#pragma once
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "control/Journal.h"
#include "core/MouseButton.h"
#include "persistence/WorldFile.h"
#include "world/FrontEnd.h"
#include "world/World.h"

namespace ambrel {

enum class ControlKind { Edit, CheckBox, ComboBox, TrackBar, Label, Button, Memo };

// The state of one control of the main window.
struct Control {
    std::string Name;
    ControlKind Kind = ControlKind::Label;
    std::string Text;  // edit text, label / button / check box caption
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    std::vector<std::string> Items;  // drop-down lists
    int ItemIndex = -1;
    int Min = 0, Max = 0, Position = 0;  // trackbars
};

enum class RunState { Idle, Running, Stopping, ResetPending };

// Captions of bStartStop, one per run state.
inline const char* const kCaptionStart = "Старт";
inline const char* const kCaptionStop = "Стоп";
inline const char* const kCaptionStopping = "Стоп..";
inline const char* const kCaptionReset = "Reset";

// Every control of the main window and every handler of it, free of any
// toolkit. The Qt window mirrors it into widgets and forwards the user's input;
// the headless runner drives it directly. A handler runs only on a real change;
// a list item chosen from code runs nothing. What parameters, options and
// presets run are free functions over this interface (ParameterReads.h,
// OptionClicks.h, Presets.h); run control, world files, mouse placement and
// input recording own the model's run state and are its members.
class ControlModel : public FrontEnd {
  public:
    explicit ControlModel(World& world);

    World& Engine() { return world_; }

    // Controls by name; Names() lists them in window order.
    const Control& Get(std::string_view name) const;
    bool Has(std::string_view name) const;
    const std::vector<std::string>& Names() const { return order_; }
    RunState State() const;
    bool RunInProgress() const { return running_; }

    // Program start: the window's creation steps, in order.
    void FormCreate();
    // The window closes: a run ends after its frame, without a reset.
    void FormClose();
    void TimerTick();  // Timer1, every 100 ms

    // The user's actions. Each returns false when the control does not exist,
    // has the wrong kind, is disabled, or the value is not one it offers.
    bool UserSetText(std::string_view edit, const std::string& text);
    bool UserSetChecked(std::string_view checkBox, bool checked);
    bool UserChooseItem(std::string_view list, int index);
    bool UserSetPosition(std::string_view trackbar, int position);
    bool UserClick(std::string_view button);           // buttons, presets and pbStat
    void MouseDown(MouseButton button, int x, int y);  // on pb
    void MouseMove(int x, int y);
    void MouseUp();
    void BestDnaMouseDown(MouseButton button, int x, int y);
    void OpenBackground(const std::string& path);  // the open-picture dialog confirmed

    // Changes made by code (handlers, presets), under the same notification
    // rules as the user's: a real change of a text, a tick or a position runs
    // its handler; a list item chosen here runs nothing.
    void SetText(std::string_view edit, const std::string& text);
    void SetChecked(std::string_view checkBox, bool checked);
    void ChooseItem(std::string_view list, int index);
    void SetPosition(std::string_view trackbar, int position);
    void SetEnabled(std::string_view name, bool enabled);
    void SetCaption(std::string_view name, const std::string& caption);
    // Writes a text that runs nothing: a value the read has just stored itself.
    void ReplaceText(std::string_view edit, const std::string& text);
    void SetVisible(std::string_view name, bool visible);
    // Index of the item with this text, or -1.
    int FindItem(std::string_view list, std::string_view text) const;
    const std::string& ChosenItem(std::string_view list) const;

    // Run control (RunControl.cpp).
    void bStartStopClick();
    void bResetClick();
    void RunLoop();
    void WorldReset();

    // World files (WorldState.cpp): the engine's state with every control.
    // A failure is shown as a message and changes nothing. betweenFramesOfRun
    // marks a save at the end of a frame of a run that goes on: the next run
    // after loading it continues with the generator instead of eRandomSeed.
    // accept sees a loaded file before anything changes and refuses it with a
    // message of its own.
    bool SaveWorld(const std::string& path, bool betweenFramesOfRun,
                   const std::vector<WorldSection>& extra = {}, const WorldProgress& progress = {});
    bool LoadWorld(const std::string& path,
                   const std::function<std::string(const LoadedWorld&)>& accept = {},
                   const WorldProgress& progress = {});
    // The next run keeps the generator as it stands (a run saved between frames).
    bool ContinueRun = false;
    // Runs once at the end of the current frame of a run, or when the run ends first.
    std::function<void()> AtFrameEnd;

    // Hooks of the front end.
    std::function<void()> PumpHook;                          // dispatch pending input
    std::function<void(const std::string&)> MessageHook;     // show a message box
    std::function<void(const std::string&)> ChangedHook;     // a control's state changed
    std::function<bool(std::string&)> ChooseBackgroundHook;  // the open dialog; true + path
    std::function<void()> FrameStartHook;                    // before Iteration increases
    std::function<void()> FrameEndHook;                      // after each frame of a run
    std::function<void()> RunStartHook;  // a run has read its seed, before its first frame
    std::function<void(const std::string&)> PictureNotFoundHook;  // the background is black

    // Shows a message about the text of one edit (a conversion error); the
    // front end can name the edit while the message is shown.
    void ShowMessageAbout(std::string_view edit, const std::string& text);
    // Messages shown so far, in order.
    std::vector<std::string> MessagesShown;
    // While a message is being shown: the edit whose text raised it, or "".
    const std::string& MessageControl() const { return messageControl_; }

    // Sees every input the model handles (a session journal); may be null.
    InputObserver* Observer = nullptr;
    // The place an input handled now takes in the history.
    InputPlace Place() const;
    // Pumps so far; a front end's PumpHook runs at the pump of this serial.
    int64_t PumpSerial() const { return pumpSerial_; }
    void FormPaint();  // the window was exposed

    // The engine's reports, mapped to controls (EngineReports.cpp).
    void Pump(World& world) override;
    void FrameStart(World& world) override;
    void Show(Readout readout, const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void PictureNotFound(const std::string& fileName) override;
    void MutationChosen(World& world, const std::string& text) override;
    void ScaleWanted(World& world, Scale scale, int position) override;
    // Every label the engine has set, by name, and the pumps so far; both
    // are kept in world files.
    std::map<std::string, std::string> Labels;
    int PumpCount = 0;

  private:
    Control& Add(std::string name, ControlKind kind, std::string text = {});
    void AddControls();
    Control& At(std::string_view name);
    Control* Find(std::string_view name, ControlKind kind);
    void Changed(const Control& c);
    // Hands a scale trackbar's position to the engine, which draws with it.
    void ScalePositionChanged(const Control& c);

    // What a click on a button runs (ButtonClicks.cpp).
    void ButtonClicked(const std::string& name);
    void bOpenBgClick();

    // World files.
    std::vector<uint8_t> EncodeControls(bool betweenFramesOfRun) const;
    bool DecodeControls(const std::vector<uint8_t>& bytes, std::vector<Control>& controls,
                        bool& continueRun, std::vector<std::string>& messages,
                        std::map<std::string, std::string>& labels, int& pumpCount) const;

    // Mouse placement on pb.
    void PlaceAt(int x, int y);

    // Recording of inputs.
    void Record(InputEvent event);
    void NotePump();

    World& world_;
    std::vector<std::string> order_;
    std::unordered_map<std::string, Control> controls_;
    bool running_ = false;
    int pumpDepth_ = 0;
    std::string messageControl_;
    bool buttonHeld_ = false;
    MouseButton heldButton_ = MouseButton::Left;
    int64_t pumpSerial_ = 0;
    int32_t turnPumps_ = 0;  // turn pumps of the frame under way
    bool resetPumping_ = false;
    InputPlace pumpPlace_;    // the latest pump
    InputPlace dispatching_;  // the pump whose hook is dispatching input
    int64_t idleOrder_ = 0;
    // Each readout's label control, found once: the engine shows several
    // readouts every frame. Controls are never removed, so the pointers hold.
    static constexpr int kReadouts = int(Readout::TimeScale) + 1;
    std::array<Control*, kReadouts> readoutLabels_{};
    std::array<bool, kReadouts> readoutLooked_{};
};

}  // namespace ambrel
