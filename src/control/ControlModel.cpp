#include "control/ControlModel.h"

#include <algorithm>
#include <stdexcept>

#include "control/HelpText.h"
#include "control/SettingsMirror.h"
#include "frame/Redraw.h"

namespace ambrel {

ControlModel::ControlModel(World& world) : world_(world) {
    world_.Front = this;
    AddControls();
    ScalePositionChanged(Get("tbScale"));
    ScalePositionChanged(Get("tbTimeScale"));
}

Control& ControlModel::Add(std::string name, ControlKind kind, std::string text) {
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
    auto list = [&](const char* name, std::vector<std::string> items, int chosen) {
        Control& c = Add(name, K::ComboBox);
        c.Items = std::move(items);
        c.ItemIndex = chosen;
    };
    auto trackbar = [&](const char* name, int min, int max, int position) {
        Control& c = Add(name, K::TrackBar);
        c.Min = min;
        c.Max = max;
        c.Position = position;
    };

    // Field, graph and help.
    Control& memo = Add("Memo1", K::Memo, HelpMemoText());
    memo.Visible = false;
    check("cbHelp", "Помощь", false);
    trackbar("tbScale", 1, 100, 50);
    trackbar("tbTimeScale", 1, 200, 5);
    Add("lScaleV", K::Label, "1");
    Add("lScaleH", K::Label, "0");
    check("cbScaleAuto", "авто масштаб", true);

    // Run area.
    Add("bStartStop", K::Button, kCaptionStart);
    Add("bReset", K::Button, "Сброс");
    Add("laIteration", K::Label, "0");
    Add("laBCount", K::Label, "0");
    Add("laTotalCount", K::Label, "0");
    list("cbWidth", {"512", "256", "128", "64", "32"}, 0);
    check("cbImageScale", "", false);
    Add("eRandomSeed", K::Edit, "0");

    // Parameters.
    Add("eRedFuelInit", K::Edit, "500,0");
    Add("eGreenFuelInit", K::Edit, "500,0");
    Add("eRedFuelLoss", K::Edit, "5,0");
    Add("eGreenFuelLoss", K::Edit, "0,1");
    Add("eRedAdd", K::Edit, "1,0");
    Add("eGreenAdd", K::Edit, "10,0");
    Add("eRedChild", K::Edit, "0,9");
    Add("eGreenChild", K::Edit, "0,2");
    Add("eMaxAge", K::Edit, "10000");
    check("cbGreenMove", "движение", false);
    Add("eStepPrice", K::Edit, "5,0");
    check("cbGreenBars", "грядки", false);
    Add("eBrainPrice", K::Edit, "1,0");
    check("cbGreenNear", "блуждать", false);
    check("cbPredatorOn", "Хищники", true);
    check("cbGreenOnMarks", "обход меток", false);
    Add("laCalc1", K::Label, "0");
    Add("laCalc2", K::Label, "0");
    Add("eMutationValue", K::Edit, "0,02");
    check("cbMutateLoop", "разные", true);

    // Brain.
    check("cbDNA", "вкл", true);
    check("cbMemOn", "память", true);
    check("cbMemRecur", "рекурсия", true);
    check("cbNoDirect", "без прямых R->E", true);
    check("cbRsfx", "sfx", false);
    check("cbSigm", "сигмоида", false);
    check("cbRBg", "фон", true);
    check("cbRNeig", "соседи", true);
    check("cbRSayListen", "слух", true);
    check("cbRFuel", "масса", true);
    check("cbRTime", "время", true);
    check("cbRXY", "x,y", false);
    check("cbRRandom", "random", true);
    list("cbMemSteps", {"0", "1", "2", "4", "8", "16", "256"}, 1);

    // View.
    check("cbGreenOn", "Зеленые", true);
    check("cbTrace", "след", false);
    check("cbMass", "масса", false);
    check("cbAge", "возраст", false);
    check("cbOnlyBest", "лучший", false);
    check("cbPath", "рельеф", false);
    check("cbBorn", "рождения", false);
    check("cbEaten", "съедения", false);
    check("cbTwo", "*2", true);

    // Background.
    check("cbBg", "вкл", true);
    Add("bOpenBg", K::Button, "файл ...");
    Add("eKG", K::Edit, "-1,0");
    Add("eKB", K::Edit, "0,7");
    check("cbMarks", "Синие ставят метки", false);
    check("cbMarkErase", "Метки стираются", false);

    // Selection of the best.
    check("cbDarvin", "вкл", true);
    Add("bBestClear", K::Button, "очистить");
    Add("bBestLoad", K::Button, "из файла");
    Add("bBestSave", K::Button, "в файл");
    Add("laGenVersion", K::Label, "0");
    Add("laFF", K::Label, "0");
    Add("eFFDiscount", K::Edit, "0,9999");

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
    if (it == controls_.end()) throw std::out_of_range("no control " + std::string(name));
    return it->second;
}

Control& ControlModel::At(std::string_view name) {
    return const_cast<Control&>(Get(name));
}

bool ControlModel::Has(std::string_view name) const {
    return controls_.count(std::string(name)) != 0;
}

Control* ControlModel::Find(std::string_view name, ControlKind kind) {
    auto it = controls_.find(std::string(name));
    if (it == controls_.end() || it->second.Kind != kind) return nullptr;
    return &it->second;
}

RunState ControlModel::State() const {
    const std::string& caption = Get("bStartStop").Text;
    if (caption == kCaptionStop) return RunState::Running;
    if (caption == kCaptionStopping) return RunState::Stopping;
    if (caption == kCaptionReset) return RunState::ResetPending;
    return RunState::Idle;
}

void ControlModel::Changed(const Control& c) {
    if (c.Kind == ControlKind::TrackBar) ScalePositionChanged(c);
    if (ChangedHook) ChangedHook(c.Name);
}

// Changes by code.

void ControlModel::SetText(std::string_view edit, const std::string& text) {
    Control& c = At(edit);
    if (c.Text == text) return;
    c.Text = text;
    Changed(c);
    if (c.Kind == ControlKind::Edit) EditChanged(c.Name);
}

void ControlModel::SetChecked(std::string_view checkBox, bool checked) {
    Control& c = At(checkBox);
    if (c.Checked == checked) return;
    c.Checked = checked;
    Changed(c);
    if (bool Settings::*field = OptionField(c.Name)) world_.Set.*field = checked;
    CheckBoxClicked(c.Name);
}

void ControlModel::ChooseItem(std::string_view list, int index) {
    Control& c = At(list);
    if (index < 0 || index >= int(c.Items.size()) || c.ItemIndex == index) return;
    c.ItemIndex = index;
    Changed(c);
}

void ControlModel::SetPosition(std::string_view trackbar, int position) {
    Control& c = At(trackbar);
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

int ControlModel::FindItem(std::string_view list, std::string_view text) const {
    const Control& c = Get(list);
    auto it = std::find(c.Items.begin(), c.Items.end(), text);
    return it == c.Items.end() ? -1 : int(it - c.Items.begin());
}

const std::string& ControlModel::ChosenItem(std::string_view list) const {
    static const std::string none;
    const Control& c = Get(list);
    return c.ItemIndex >= 0 && c.ItemIndex < int(c.Items.size()) ? c.Items[c.ItemIndex] : none;
}

// The user's actions.

bool ControlModel::UserSetText(std::string_view edit, const std::string& text) {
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
    ListChosenByUser(c->Name);
    return true;
}

bool ControlModel::UserSetPosition(std::string_view trackbar, int position) {
    if (Observer)
        Record({.Kind = InputKind::Position, .Control = std::string(trackbar), .Index = position});
    Control* c = Find(trackbar, ControlKind::TrackBar);
    if (!c || !c->Enabled) return false;
    SetPosition(trackbar, position);
    return true;
}

bool ControlModel::UserClick(std::string_view button) {
    if (Observer) Record({.Kind = InputKind::Click, .Control = std::string(button)});
    if (button == "pbStat") {
        pbStatClick(world_);
        return true;
    }
    Control* c = Find(button, ControlKind::Button);
    if (!c || !c->Enabled) return false;
    ButtonClicked(c->Name);
    return true;
}

void ControlModel::TimerTick() {
    if (Observer) Record({.Kind = InputKind::Tick});
    ++world_.TimerTicks;
}

}  // namespace ambrel
