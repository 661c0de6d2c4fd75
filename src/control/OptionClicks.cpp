/*
 * Runs the follow-up work of a check box once its option is stored. OptionClicked finds the option
 * by the box's name and picks the handler by its member. Handlers may tick other boxes through
 * SetOption, whose real changes come back here, so the chains end only because an unchanged box
 * runs nothing. Choosing memory steps from code runs nothing, so ChooseMemSteps stores the number
 * itself.
 */
#include "control/OptionClicks.h"

#include <string>

#include "control/ControlModel.h"
#include "display/FieldPicture.h"
#include "display/Views.h"
#include "environment/Background.h"
#include "frame/Redraw.h"
#include "world/ParameterTable.h"

namespace ambrel {
namespace {

using S = Settings;

const Control& OptionControl(const ControlModel& model, bool Settings::*member) {
    return model.Get(OptionOf(member).CheckBox);
}

const char* MemStepsList() {
    return ParameterOf(&Settings::MemSteps).Control;
}

void Rebuild(ControlModel& model) {
    RebuildField(model.Engine());
    Redraw(model.Engine(), true);
}

// View options.

void cbEatenClick(ControlModel& model) {
    // GreenOn becomes the opposite of Eaten. Rebuild still follows, because GreenOn may already
    // hold that value and then runs nothing.
    SetOption(model, &S::GreenOn, !model.Engine().Params.Eaten);
    Rebuild(model);
}

void cbImageScaleClick(ControlModel& model) {
    ViewsOf(model.Engine()).FieldView.FillRect(0, 0, 511, 511, 0);
}

void cbPathClick(ControlModel& model) {
    Rebuild(model);
    // The fill comes after the rebuild, so that the rebuild cannot draw over it.
    if (model.Engine().Params.Path) model.Engine().Field.Fill(0);
}

// Mass and age colourings exclude each other; with a trace one of them stays on.
void cbMassClick(ControlModel& model) {
    const Settings& s = model.Engine().Params;
    // With Trace on, unticking ShowMass ticks ShowAge; that click works out ShowMass as false,
    // which it already is, and the chain stops.
    SetOption(model, &S::ShowAge, s.Trace && !s.ShowMass);
    Rebuild(model);
}

void cbAgeClick(ControlModel& model) {
    const Settings& s = model.Engine().Params;
    SetOption(model, &S::ShowMass, s.Trace && !s.ShowAge);
    Rebuild(model);
}

void cbMarksClick(ControlModel& model) {
    if (!model.Engine().Params.Marks) ClearMarks(model.Engine());
    Rebuild(model);
}

void cbHelpClick(ControlModel& model) {
    model.SetVisible("Memo1", model.Get("cbHelp").Checked);
    Redraw(model.Engine(), true);
}

// Memory enabling.

void cbMemOnClick(ControlModel& model) {
    const Control& memOn = OptionControl(model, &S::MemOn);
    // A ticked but disabled box counts as off, which is why cbDNAClick sets Enabled before it
    // calls here.
    const bool on = memOn.Enabled && memOn.Checked;
    ChooseMemSteps(model, on ? 1 : 0);
    model.SetEnabled(MemStepsList(), on);
}

void cbDNAClick(ControlModel& model) {
    model.SetEnabled(OptionOf(&S::MemOn).CheckBox, OptionControl(model, &S::DNA).Checked);
    cbMemOnClick(model);
}

}  // namespace

void OptionClicked(ControlModel& model, const std::string& checkBox) {
    const OptionParameter* option = FindOption(checkBox);
    if (!option) {
        if (checkBox == "cbHelp") cbHelpClick(model);
        return;
    }
    // An option without a branch below needs nothing beyond its stored value.
    const bool Settings::*m = option->Member;
    if (m == &S::GreenOn || m == &S::MarkErase || m == &S::Two || m == &S::Born ||
        m == &S::OnlyBest || m == &S::Trace || m == &S::Bg)
        Rebuild(model);
    else if (m == &S::Eaten)
        cbEatenClick(model);
    else if (m == &S::ImageScale)
        cbImageScaleClick(model);
    else if (m == &S::Path)
        cbPathClick(model);
    else if (m == &S::ShowMass)
        cbMassClick(model);
    else if (m == &S::ShowAge)
        cbAgeClick(model);
    else if (m == &S::Marks)
        cbMarksClick(model);
    else if (m == &S::DNA)
        cbDNAClick(model);
    else if (m == &S::MemOn)
        cbMemOnClick(model);
}

void SetOption(ControlModel& model, bool Settings::*member, bool on) {
    model.SetChecked(OptionOf(member).CheckBox, on);
}

void ChooseMemSteps(ControlModel& model, int index) {
    model.ChooseItem(MemStepsList(), index);
    // The number comes from the item's text, not from its index; std::stoi throws when the text
    // does not begin with one.
    model.Engine().Params.MemSteps = std::stoi(model.ChosenItem(MemStepsList()));
}

}  // namespace ambrel
