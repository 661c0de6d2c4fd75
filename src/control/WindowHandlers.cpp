/*
 * Turns the names of changed controls into actions on the world. The four dispatchers pick a
 * handler by name. Edits lead to reads that gather the texts, let the engine parse them and pass
 * any message to Report, while check boxes mostly lead to Rebuild. Handlers for options read
 * world_.Set, so the field behind a check box has to be written before its handler is called.
 */
#include <string>

#include "control/ControlModel.h"
#include "core/NumberText.h"
#include "display/BestView.h"
#include "display/FieldPicture.h"
#include "display/Views.h"
#include "environment/Background.h"
#include "frame/Redraw.h"
#include "heredity/Selection.h"
#include "persistence/GeneFile.h"
#include "world/SettingsRead.h"

namespace ambrel {
namespace {

// These edits are read together, so a change in one of them reads them all again through
// ReadParameterTexts.
bool IsParameterEdit(const std::string& name) {
    static const char* const kEdits[] = {
        "eGreenFuelInit", "eGreenFuelLoss", "eGreenAdd", "eGreenChild",
        "eRedFuelInit",   "eRedFuelLoss",   "eRedAdd",   "eRedChild",
        "eStepPrice",     "eBrainPrice",    "eMaxAge",
    };
    for (const char* edit : kEdits)
        if (name == edit) return true;
    return false;
}

}  // namespace

// A name that matches no branch is ignored.
void ControlModel::EditChanged(const std::string& name) {
    if (IsParameterEdit(name))
        ReadParameterTexts();
    else if (name == "eMutationValue")
        ReadMutationText();
    else if (name == "eFFDiscount")
        ReadFFDiscountText();
    else if (name == "eKG" || name == "eKB")
        ReadBackgroundFactorTexts();
}

// Check boxes without a branch here, such as cbSigm or cbRXY, need no action of their own beyond
// the change of their setting.
void ControlModel::CheckBoxClicked(const std::string& name) {
    if (name == "cbGreenOn" || name == "cbMarkErase" || name == "cbTwo" || name == "cbBorn" ||
        name == "cbOnlyBest")
        cbGreenOnClick();
    else if (name == "cbTrace" || name == "cbBg")
        cbTraceClick();
    else if (name == "cbEaten")
        cbEatenClick();
    else if (name == "cbImageScale")
        cbImageScaleClick();
    else if (name == "cbPath")
        cbPathClick();
    else if (name == "cbMass")
        cbMassClick();
    else if (name == "cbAge")
        cbAgeClick();
    else if (name == "cbMarks")
        cbMarksClick();
    else if (name == "cbHelp")
        cbHelpClick();
    else if (name == "cbDNA")
        cbDNAClick();
    else if (name == "cbMemOn")
        cbMemOnClick();
}

void ControlModel::ListChosenByUser(const std::string& name) {
    if (name == "cbWidth")
        eWidthChange();
    else if (name == "cbMemSteps")
        ReadParameterTexts();
}

// Any name not listed is offered to RunPreset, whose result is dropped, so an unknown button does
// nothing.
void ControlModel::ButtonClicked(const std::string& name) {
    if (name == "bStartStop")
        bStartStopClick();
    else if (name == "bReset")
        bResetClick();
    else if (name == "bOpenBg")
        bOpenBgClick();
    else if (name == "bBestClear")
        ClearBest(world_);
    else if (name == "bBestLoad")
        LoadGene(world_, kGeneFileName, true);
    else if (name == "bBestSave")
        SaveGene(world_);
    else
        RunPreset(name);
}

// Settings reads.

void ControlModel::Report(const std::optional<std::string>& message,
                          std::initializer_list<const char*> readOrder) {
    // An empty message means that the read succeeded. Otherwise the edit at fault is found by
    // building the message its text would give and comparing. If two edits both hold "abc", the
    // first in readOrder is named, so that list has to follow the order in which the engine parses
    // the texts.
    if (!message) return;
    for (const char* edit : readOrder) {
        const std::string& text = Get(edit).Text;
        if (*message == NotFloatMessage(text) || *message == NotIntMessage(text)) {
            messageControl_ = edit;
            break;
        }
    }
    ShowMessage(*message);
    // The name is set only while ShowMessage runs. If no edit matched, the message is shown with
    // the name empty.
    messageControl_.clear();
}

void ControlModel::ReadParameterTexts() {
    ParameterTexts texts;
    texts.GreenFuelInit = Get("eGreenFuelInit").Text;
    texts.GreenFuelLoss = Get("eGreenFuelLoss").Text;
    texts.GreenAdd = Get("eGreenAdd").Text;
    texts.GreenChild = Get("eGreenChild").Text;
    texts.RedFuelInit = Get("eRedFuelInit").Text;
    texts.RedFuelLoss = Get("eRedFuelLoss").Text;
    texts.RedChild = Get("eRedChild").Text;
    texts.RedAdd = Get("eRedAdd").Text;
    texts.StepPrice = Get("eStepPrice").Text;
    texts.BrainPrice = Get("eBrainPrice").Text;
    texts.MaxAge = Get("eMaxAge").Text;
    texts.MutationValue = Get("eMutationValue").Text;
    texts.MemSteps = ChosenItem("cbMemSteps");
    texts.FieldSide = ChosenItem("cbWidth");
    const ReadOutcome outcome = ReadParameters(world_, texts);
    // A read that did not run, as happens when one starts inside another, leaves the controls
    // alone.
    if (!outcome.Ran) return;
    if (outcome.GreenAddText || outcome.RedAddText) {
        // The write-back's own reads must end at once, as inside the read.
        ReadDepthGuard guard(world_);
        if (outcome.GreenAddText) SetText("eGreenAdd", *outcome.GreenAddText);
        if (outcome.RedAddText) SetText("eRedAdd", *outcome.RedAddText);
    }
    if (outcome.Calc1) SetCaption("laCalc1", *outcome.Calc1);
    if (outcome.Calc2) SetCaption("laCalc2", *outcome.Calc2);
    // eRedChild stands before eRedAdd here, unlike in the window's list of edits, to match the
    // order of the read.
    Report(outcome.Message, {"eGreenFuelInit", "eGreenFuelLoss", "eGreenAdd", "eGreenChild",
                             "eRedFuelInit", "eRedFuelLoss", "eRedChild", "eRedAdd", "eStepPrice",
                             "eBrainPrice", "eMaxAge", "eMutationValue"});
}

void ControlModel::ReadMutationText() {
    Report(ReadMutationValue(world_, Get("eMutationValue").Text), {"eMutationValue"});
}

void ControlModel::ReadFFDiscountText() {
    Report(ReadFFDiscount(world_, Get("eFFDiscount").Text), {"eFFDiscount"});
}

void ControlModel::ReadBackgroundFactorTexts() {
    Report(ReadBackgroundFactors(world_, Get("eKG").Text, Get("eKB").Text), {"eKG", "eKB"});
}

// View options.

void ControlModel::Rebuild() {
    RebuildField(world_);
    Redraw(world_, true);
}

void ControlModel::cbGreenOnClick() {
    Rebuild();
}

void ControlModel::cbTraceClick() {
    Rebuild();
}

void ControlModel::cbEatenClick() {
    // Showing eaten ones and showing green ones exclude each other after this click: Eaten on
    // clears cbGreenOn, and Eaten off sets it. This comes before Rebuild so that the picture can
    // use the new choice.
    SetChecked("cbGreenOn", !world_.Set.Eaten);
    Rebuild();
}

void ControlModel::cbImageScaleClick() {
    ViewsOf(world_).FieldView.FillRect(0, 0, 511, 511, 0);
}

void ControlModel::cbPathClick() {
    Rebuild();
    if (world_.Set.Path) world_.Field.Fill(0);
}

void ControlModel::cbMassClick() {
    // With Trace on, exactly one of mass and age is left chosen: ShowMass on clears cbAge, and
    // ShowMass off sets it. With Trace off, cbAge is cleared either way. cbAgeClick does the same
    // in the other direction.
    SetChecked("cbAge", world_.Set.Trace && !world_.Set.ShowMass);
    Rebuild();
}

void ControlModel::cbAgeClick() {
    SetChecked("cbMass", world_.Set.Trace && !world_.Set.ShowAge);
    Rebuild();
}

void ControlModel::cbMarksClick() {
    // The marks go before the rebuild, so the new picture is made without them.
    if (!world_.Set.Marks) ClearMarks(world_);
    cbTraceClick();
}

void ControlModel::cbHelpClick() {
    Control& memo = At("Memo1");
    // The state is read from the control because cbHelp has no field in Settings.
    const bool show = Get("cbHelp").Checked;
    if (memo.Visible != show) {
        memo.Visible = show;
        Changed(memo);
    }
    Redraw(world_, true);
}

// Memory enabling.

void ControlModel::cbDNAClick() {
    // Has to come first, because cbMemOnClick reads Enabled as well as Checked. The check mark
    // itself is kept, so switching cbDNA off and on again brings the memory back.
    SetEnabled("cbMemOn", Get("cbDNA").Checked);
    cbMemOnClick();
}

void ControlModel::cbMemOnClick() {
    const Control& memOn = Get("cbMemOn");
    const bool on = memOn.Enabled && memOn.Checked;
    // Switching memory on selects the second list item, and switching it off the first. An earlier
    // choice of steps is not restored.
    ChooseMemSteps(on ? 1 : 0);
    SetEnabled("cbMemSteps", on);
}

// A choice made by code runs nothing, so MemSteps is set here.
void ControlModel::ChooseMemSteps(int index) {
    ChooseItem("cbMemSteps", index);
    // std::stoi throws on text that does not begin with a number, so both items chosen above must
    // begin with one.
    world_.Set.MemSteps = std::stoi(ChosenItem("cbMemSteps"));
}

// Background.

void ControlModel::bOpenBgClick() {
    std::string path;
    // A missing hook counts as a cancelled dialog.
    const bool chosen = ChooseBackgroundHook && ChooseBackgroundHook(path);
    // A cancelled dialog is recorded too, with an empty path, and the record is made before the
    // picture is loaded.
    if (Observer)
        Record(
            {.Kind = InputKind::OpenPicture, .On = chosen, .Path = chosen ? path : std::string()});
    if (chosen) OpenBackground(path);
}

void ControlModel::OpenBackground(const std::string& path) {
    LoadBackground(world_, path);
}

void ControlModel::BestDnaMouseDown(MouseButton button, int x, int y) {
    if (Observer) Record({.Kind = InputKind::DnaMouseDown, .Button = button, .X = x, .Y = y});
    pbBestDnaMouseDown(world_, button, x, y);
}

}  // namespace ambrel
