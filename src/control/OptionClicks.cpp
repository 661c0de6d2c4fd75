#include "control/OptionClicks.h"

#include <string>

#include "control/ControlModel.h"
#include "display/FieldPicture.h"
#include "display/Graph.h"
#include "environment/Background.h"

namespace ambrel {
namespace {

void Rebuild(ControlModel& model) {
    RebuildField(model.Engine());
    Redraw(model.Engine(), true);
}

// View options.

void cbEatenClick(ControlModel& model) {
    model.SetChecked("cbGreenOn", !model.Engine().Set.Eaten);
    Rebuild(model);
}

void cbImageScaleClick(ControlModel& model) {
    model.Engine().FieldView.FillRect(0, 0, 511, 511, 0);
}

void cbPathClick(ControlModel& model) {
    Rebuild(model);
    if (model.Engine().Set.Path) model.Engine().Field.Fill(0);
}

void cbMassClick(ControlModel& model) {
    const Settings& s = model.Engine().Set;
    model.SetChecked("cbAge", s.Trace && !s.ShowMass);
    Rebuild(model);
}

void cbAgeClick(ControlModel& model) {
    const Settings& s = model.Engine().Set;
    model.SetChecked("cbMass", s.Trace && !s.ShowAge);
    Rebuild(model);
}

void cbMarksClick(ControlModel& model) {
    if (!model.Engine().Set.Marks) ClearMarks(model.Engine());
    Rebuild(model);
}

void cbHelpClick(ControlModel& model) {
    model.SetVisible("Memo1", model.Get("cbHelp").Checked);
    Redraw(model.Engine(), true);
}

// Memory enabling.

void cbMemOnClick(ControlModel& model) {
    const Control& memOn = model.Get("cbMemOn");
    const bool on = memOn.Enabled && memOn.Checked;
    ChooseMemSteps(model, on ? 1 : 0);
    model.SetEnabled("cbMemSteps", on);
}

void cbDNAClick(ControlModel& model) {
    model.SetEnabled("cbMemOn", model.Get("cbDNA").Checked);
    cbMemOnClick(model);
}

}  // namespace

void OptionClicked(ControlModel& model, const std::string& name) {
    if (name == "cbGreenOn" || name == "cbMarkErase" || name == "cbTwo" || name == "cbBorn" ||
        name == "cbOnlyBest" || name == "cbTrace" || name == "cbBg")
        Rebuild(model);
    else if (name == "cbEaten")
        cbEatenClick(model);
    else if (name == "cbImageScale")
        cbImageScaleClick(model);
    else if (name == "cbPath")
        cbPathClick(model);
    else if (name == "cbMass")
        cbMassClick(model);
    else if (name == "cbAge")
        cbAgeClick(model);
    else if (name == "cbMarks")
        cbMarksClick(model);
    else if (name == "cbHelp")
        cbHelpClick(model);
    else if (name == "cbDNA")
        cbDNAClick(model);
    else if (name == "cbMemOn")
        cbMemOnClick(model);
}

void ChooseMemSteps(ControlModel& model, int index) {
    model.ChooseItem("cbMemSteps", index);
    model.Engine().Set.MemSteps = std::stoi(model.ChosenItem("cbMemSteps"));
}

}  // namespace ambrel
