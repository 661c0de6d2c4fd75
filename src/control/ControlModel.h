#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "display/BestView.h"
#include "world/Host.h"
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

// Every control of the main window and every handler of it, free of any
// toolkit. The Qt window mirrors it into widgets and forwards the user's input;
// the headless runner drives it directly. A handler runs only on a real change;
// a list item chosen from code runs nothing.
class ControlModel : public Host {
public:
    explicit ControlModel(World& world);

    World& Engine() { return world_; }

    // Controls by name; Names() lists them in window order.
    const Control& Get(std::string_view name) const;
    bool Has(std::string_view name) const;
    const std::vector<std::string>& Names() const { return order_; }
    RunState State() const;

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
    bool UserClick(std::string_view button);  // buttons, presets and pbStat
    void MouseDown(MouseButton button, int x, int y);  // on pb
    void MouseMove(int x, int y);
    void MouseUp();
    void BestDnaMouseDown(MouseButton button, int x, int y);
    void OpenBackground(const std::string& path);  // the open-picture dialog confirmed

    // Hooks of the front end.
    std::function<void()> PumpHook;                           // dispatch pending input
    std::function<void(const std::string&)> MessageHook;      // show a message box
    std::function<void(const std::string&)> ChangedHook;      // a control's state changed
    std::function<bool(std::string&)> ChooseBackgroundHook;   // the open dialog; true + path
    std::function<void()> FrameStartHook;                     // before Iteration increases
    std::function<void()> FrameEndHook;                       // after each frame of a run

    // Messages shown so far, in order.
    std::vector<std::string> MessagesShown;

    // Host.
    void Pump(World& world) override;
    void FrameStart(World& world) override;
    void ShowMessage(const std::string& text) override;
    void SetLabel(const std::string& name, const std::string& text) override;
    void SetMutationText(World& world, const std::string& text) override;
    int TrackbarPosition(const std::string& name) const override;
    void MoveTrackbar(World& world, const std::string& name, int position) override;

private:
    World& world_;
    std::vector<std::string> order_;
    std::unordered_map<std::string, Control> controls_;
    // The implementation adds what it needs below.
};

}  // namespace ambrel
