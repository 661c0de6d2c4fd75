/*
 * Keeps the state of the window's controls as records found by name, and carries each change on to
 * the world and to whoever listens. The constructor fills the records; later changes come from
 * code through the setters or from the user through the User methods, which first tell the
 * Observer and then refuse controls that are missing, disabled or of another kind. A setter stops
 * when nothing differs, otherwise stores the value, calls Changed and only then runs what depends
 * on it. The run state has no field of its own: it is read from the start button's caption.
 */
#include "control/ControlModel.h"

#include <algorithm>
#include <stdexcept>

#include "control/HelpText.h"
#include "control/OptionClicks.h"
#include "control/ParameterReads.h"
#include "frame/Redraw.h"
#include "world/ParameterTable.h"

namespace ambrel {

ControlModel::ControlModel(World& world) : world_(world) {
    // The world points back at this object from here on, so the model must not move or go away
    // while Front is in use.
    world_.Front = this;
    AddControls();
    // AddControls writes the positions directly, without Changed, so what follows from the two
    // sliders is worked out here once. Both must exist by now, or Get throws.
    ScalePositionChanged(Get("tbScale"));
    ScalePositionChanged(Get("tbTimeScale"));
}

Control& ControlModel::Add(std::string name, ControlKind kind, std::string text) {
    // The name is copied into the order and used as the key before it is moved into the record;
    // moving it earlier would file the control under a spent string. Adding a name twice would
    // list it twice but overwrite the single record.
    order_.push_back(name);
    Control& c = controls_[name];
    c.Name = std::move(name);
    c.Kind = kind;
    c.Text = std::move(text);
    return c;
}

// The window's controls with their captions and defaults, in window order.
void ControlModel::AddControls() {
    using K = ControlKind;
    auto check = [&](const char* name, const char* caption, bool on) {
        Add(name, K::CheckBox, caption).Checked = on;
    };
    // Parameters and options take their names, captions and defaults from
    // the parameter table; the window order is this one.
    auto edit = [&](auto Settings::*member) {
        // The member's type picks the matching ParameterOf. The edit holds the default as text; no
        // number is parsed here.
        const NumericParameter& p = ParameterOf(member);
        Add(p.Control, K::Edit, p.Default);
    };
    auto option = [&](bool Settings::*member) {
        const OptionParameter& o = OptionOf(member);
        // The default bypasses SetChecked, so during construction no hook and no OptionClicked
        // runs, and world_.Params is not written from here.
        Add(o.CheckBox, K::CheckBox, o.Caption).Checked = o.Default;
    };
    auto list = [&](int32_t Settings::*member, std::vector<std::string> items) {
        const NumericParameter& p = ParameterOf(member);
        Control& c = Add(p.Control, K::ComboBox);
        c.Items = std::move(items);
        // The default is looked up by its exact spelling. Among the five field sizes "64" would
        // give index 3; a default that is not listed would give 5, one past the end, which
        // ChosenItem answers with an empty string.
        c.ItemIndex = int(std::find(c.Items.begin(), c.Items.end(), p.Default) - c.Items.begin());
    };
    auto trackbar = [&](const char* name, int min, int max, int position) {
        Control& c = Add(name, K::TrackBar);
        c.Min = min;
        c.Max = max;
        c.Position = position;
    };

    // Field, graph and help.
    Control& memo = Add("Memo1", K::Memo, HelpMemoText());
    // Hidden at first, in step with cbHelp, which starts unticked.
    memo.Visible = false;
    check("cbHelp", "Помощь", false);
    trackbar("tbScale", 1, 100, 50);
    trackbar("tbTimeScale", 1, 200, 5);
    Add("lScaleV", K::Label, "1");
    Add("lScaleH", K::Label, "0");
    option(&Settings::ScaleAuto);

    // Run area.
    Add("bStartStop", K::Button, kCaptionStart);
    Add("bReset", K::Button, "Сброс");
    Add("laIteration", K::Label, "0");
    Add("laBCount", K::Label, "0");
    Add("laTotalCount", K::Label, "0");
    // Sides are powers of two because coordinates wrap by & with FieldMask: a side of 512 goes
    // with mask 511, while a side of 100 has no such mask.
    list(&Settings::FieldMask, {"512", "256", "128", "64", "32"});
    option(&Settings::ImageScale);
    Add("eRandomSeed", K::Edit, "0");

    // Parameters.
    edit(&Settings::RedFuelInit);
    edit(&Settings::GreenFuelInit);
    edit(&Settings::RedFuelLoss);
    edit(&Settings::GreenFuelLoss);
    edit(&Settings::RedAdd);
    edit(&Settings::GreenAdd);
    edit(&Settings::RedChild);
    edit(&Settings::GreenChild);
    edit(&Settings::MaxAge);
    option(&Settings::GreenMove);
    edit(&Settings::StepPrice);
    option(&Settings::GreenBars);
    edit(&Settings::BrainPrice);
    option(&Settings::GreenNear);
    option(&Settings::PredatorOn);
    option(&Settings::GreenOnMarks);
    Add("laCalc1", K::Label, "0");
    Add("laCalc2", K::Label, "0");
    edit(&Settings::MutationValue);
    option(&Settings::MutateLoop);

    // Brain.
    option(&Settings::DNA);
    option(&Settings::MemOn);
    option(&Settings::MemRecur);
    option(&Settings::NoDirect);
    option(&Settings::Rsfx);
    option(&Settings::Sigm);
    option(&Settings::RBg);
    option(&Settings::RNeig);
    option(&Settings::RSayListen);
    option(&Settings::RFuel);
    option(&Settings::RTime);
    option(&Settings::RXY);
    option(&Settings::RRandom);
    // Index and value part company after "2": index 3 is "4" and index 6 is "256", so the index
    // must not be used as the value.
    list(&Settings::MemSteps, {"0", "1", "2", "4", "8", "16", "256"});

    // View.
    option(&Settings::GreenOn);
    option(&Settings::Trace);
    option(&Settings::ShowMass);
    option(&Settings::ShowAge);
    option(&Settings::OnlyBest);
    option(&Settings::Path);
    option(&Settings::Born);
    option(&Settings::Eaten);
    option(&Settings::Two);

    // Background.
    option(&Settings::Bg);
    Add("bOpenBg", K::Button, "файл ...");
    edit(&Settings::KG);
    edit(&Settings::KB);
    option(&Settings::Marks);
    option(&Settings::MarkErase);

    // Selection of the best.
    option(&Settings::Darvin);
    Add("bBestClear", K::Button, "очистить");
    Add("bBestLoad", K::Button, "из файла");
    Add("bBestSave", K::Button, "в файл");
    Add("laGenVersion", K::Label, "0");
    Add("laFF", K::Label, "0");
    edit(&Settings::FFDiscount);

    // The best creature.
    Add("laBestId", K::Label, "0");
    Add("laBestFuel", K::Label, "0");
    Add("laBestGeneration", K::Label, "0");
    Add("laBestAge", K::Label, "0");

    // Presets.
    Add("bPresetDefault", K::Button, "default");
    Add("bPresetFeer", K::Button, "feer");
    Add("bPresetBars", K::Button, "грядки");
    Add("bPresetBoot", K::Button, "boot");
    Add("bPresetTest", K::Button, "test");
    Add("bPresetWaves", K::Button, "waves");
    Add("bPreset128", K::Button, "128");
    Add("bPreset32mark", K::Button, "32mark");
}

const Control& ControlModel::Get(std::string_view name) const {
    auto it = controls_.find(std::string(name));
    // A wrong name in code fails loudly here; names coming from the user go through Find, which
    // answers nullptr.
    if (it == controls_.end()) throw std::out_of_range("no control " + std::string(name));
    return it->second;
}

Control& ControlModel::At(std::string_view name) {
    // Casting const away is allowed because At is not const itself, so the record it reaches is
    // not a const object.
    return const_cast<Control&>(Get(name));
}

bool ControlModel::Has(std::string_view name) const {
    return controls_.count(std::string(name)) != 0;
}

Control* ControlModel::Find(std::string_view name, ControlKind kind) {
    auto it = controls_.find(std::string(name));
    // A control of another kind counts as missing, so UserSetText on bReset is refused instead of
    // changing the button's caption.
    if (it == controls_.end() || it->second.Kind != kind) return nullptr;
    return &it->second;
}

RunState ControlModel::State() const {
    const std::string& caption = Get("bStartStop").Text;
    // SetCaption on bStartStop therefore changes the run state. Any caption other than these
    // three, the initial kCaptionStart included, means Idle.
    if (caption == kCaptionStop) return RunState::Running;
    if (caption == kCaptionStopping) return RunState::Stopping;
    if (caption == kCaptionReset) return RunState::ResetPending;
    return RunState::Idle;
}

void ControlModel::Changed(const Control& c) {
    // The scale is updated before the hook runs, so a listener doesn't meet the new position with
    // the old scale.
    if (c.Kind == ControlKind::TrackBar) ScalePositionChanged(c);
    if (ChangedHook) ChangedHook(c.Name);
}

// Changes by code.

void ControlModel::SetText(std::string_view edit, const std::string& text) {
    Control& c = At(edit);
    // Equal text ends the call, so setting the same text again does not repeat ParameterChanged.
    // It also stops a reaction that sets the same text once more from going round in circles.
    if (c.Text == text) return;
    c.Text = text;
    Changed(c);
    if (c.Kind != ControlKind::Edit) return;
    if (const NumericParameter* p = FindParameter(c.Name)) ParameterChanged(*this, *p);
}

void ControlModel::SetChecked(std::string_view checkBox, bool checked) {
    Control& c = At(checkBox);
    if (c.Checked == checked) return;
    c.Checked = checked;
    Changed(c);
    // The setting is written before OptionClicked, so the reaction finds the new value in Params.
    // A box without a table row skips the write but still reaches OptionClicked.
    if (const OptionParameter* o = FindOption(c.Name)) world_.Params.*o->Member = checked;
    OptionClicked(*this, c.Name);
}

void ControlModel::ChooseItem(std::string_view list, int index) {
    Control& c = At(list);
    // An index outside the list is ignored, including the -1 of FindItem. Unlike UserChooseItem,
    // this does not call ParameterChanged, so code that picks an item has to see to the parameter
    // itself.
    if (index < 0 || index >= int(c.Items.size()) || c.ItemIndex == index) return;
    c.ItemIndex = index;
    Changed(c);
}

void ControlModel::SetPosition(std::string_view trackbar, int position) {
    Control& c = At(trackbar);
    // Clamping comes before the comparison: with tbScale already at 100, a request for 250 becomes
    // 100 and nothing runs.
    position = std::clamp(position, c.Min, c.Max);
    if (c.Position == position) return;
    c.Position = position;
    Changed(c);
    tbScaleChange(world_);
}

void ControlModel::SetEnabled(std::string_view name, bool enabled) {
    Control& c = At(name);
    if (c.Enabled == enabled) return;
    c.Enabled = enabled;
    Changed(c);
}

void ControlModel::SetCaption(std::string_view name, const std::string& caption) {
    Control& c = At(name);
    if (c.Text == caption) return;
    c.Text = caption;
    Changed(c);
}

// SetText without the ParameterChanged step, for when the shown text has to change but the
// parameter must not be handled again.
void ControlModel::ReplaceText(std::string_view edit, const std::string& text) {
    Control& c = At(edit);
    if (c.Text == text) return;
    c.Text = text;
    Changed(c);
}

void ControlModel::SetVisible(std::string_view name, bool visible) {
    Control& c = At(name);
    if (c.Visible == visible) return;
    c.Visible = visible;
    Changed(c);
}

int ControlModel::FindItem(std::string_view list, std::string_view text) const {
    const Control& c = Get(list);
    auto it = std::find(c.Items.begin(), c.Items.end(), text);
    // Among the field sizes "128" gives 2 and "100" gives -1.
    return it == c.Items.end() ? -1 : int(it - c.Items.begin());
}

const std::string& ControlModel::ChosenItem(std::string_view list) const {
    // Static because a reference is returned; a local string would be gone before the caller could
    // read it.
    static const std::string none;
    const Control& c = Get(list);
    return c.ItemIndex >= 0 && c.ItemIndex < int(c.Items.size()) ? c.Items[c.ItemIndex] : none;
}

// The user's actions.

bool ControlModel::UserSetText(std::string_view edit, const std::string& text) {
    // Recorded before the checks, so refused input reaches the Observer as well.
    if (Observer) Record({.Kind = InputKind::Text, .Control = std::string(edit), .Text = text});
    Control* c = Find(edit, ControlKind::Edit);
    if (!c || !c->Enabled) return false;
    SetText(edit, text);
    return true;
}

bool ControlModel::UserSetChecked(std::string_view checkBox, bool checked) {
    if (Observer)
        Record({.Kind = InputKind::Check, .Control = std::string(checkBox), .On = checked});
    Control* c = Find(checkBox, ControlKind::CheckBox);
    if (!c || !c->Enabled) return false;
    SetChecked(checkBox, checked);
    return true;
}

bool ControlModel::UserChooseItem(std::string_view list, int index) {
    if (Observer) {
        const Control* named = Has(list) ? &Get(list) : nullptr;
        // The item's text is recorded beside its index. Has guards Get, which would throw for an
        // unknown list; index 5 among the five field sizes is recorded with empty text.
        const bool offered = named && index >= 0 && index < int(named->Items.size());
        Record({.Kind = InputKind::Choose,
                .Control = std::string(list),
                .Text = offered ? named->Items[index] : std::string(),
                .Index = index});
    }
    Control* c = Find(list, ControlKind::ComboBox);
    if (!c || !c->Enabled || index < 0 || index >= int(c->Items.size())) return false;
    if (c->ItemIndex == index) return true;  // the item already shown: nothing runs
    c->ItemIndex = index;
    Changed(*c);
    // The choice is stored before this call, so ParameterChanged can read the new item through
    // ChosenItem.
    if (const NumericParameter* p = FindParameter(c->Name)) ParameterChanged(*this, *p);
    return true;
}

bool ControlModel::UserSetPosition(std::string_view trackbar, int position) {
    // The position is recorded as asked for, before SetPosition clamps it.
    if (Observer)
        Record({.Kind = InputKind::Position, .Control = std::string(trackbar), .Index = position});
    Control* c = Find(trackbar, ControlKind::TrackBar);
    if (!c || !c->Enabled) return false;
    SetPosition(trackbar, position);
    return true;
}

bool ControlModel::UserClick(std::string_view button) {
    if (Observer) Record({.Kind = InputKind::Click, .Control = std::string(button)});
    // The graph is no Control of the model, so Find would refuse it; it has to be caught before
    // that.
    if (button == "pbStat") {
        pbStatClick(world_);
        return true;
    }
    Control* c = Find(button, ControlKind::Button);
    if (!c || !c->Enabled) return false;
    ButtonClicked(c->Name);
    return true;
}

void ControlModel::ShowMessageAbout(std::string_view edit, const std::string& text) {
    // ShowMessage takes only the text, so the control's name travels in this field. It is cleared
    // afterwards so that a later message is not tied to this control.
    messageControl_ = edit;
    ShowMessage(text);
    messageControl_.clear();
}

void ControlModel::TimerTick() {
    if (Observer) Record({.Kind = InputKind::Tick});
    // A tick is only counted here; no frame is run from this method.
    ++world_.TimerTicks;
}

}  // namespace ambrel
