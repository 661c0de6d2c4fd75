#include <cstring>

#include "control/ControlModel.h"
#include "environment/Background.h"
#include "frame/Redraw.h"
#include "heredity/Creation.h"
#include "heredity/Selection.h"

namespace ambrel {
namespace {

// The eight parameter texts every preset writes, from eGreenFuelInit to eRedChild.
struct EightTexts {
    const char* GreenFuelInit;
    const char* GreenFuelLoss;
    const char* GreenAdd;
    const char* GreenChild;
    const char* RedFuelInit;
    const char* RedFuelLoss;
    const char* RedAdd;
    const char* RedChild;
};

void WriteEight(ControlModel& m, const EightTexts& t) {
    m.SetText("eGreenFuelInit", t.GreenFuelInit);
    m.SetText("eGreenFuelLoss", t.GreenFuelLoss);
    m.SetText("eGreenAdd", t.GreenAdd);
    m.SetText("eGreenChild", t.GreenChild);
    m.SetText("eRedFuelInit", t.RedFuelInit);
    m.SetText("eRedFuelLoss", t.RedFuelLoss);
    m.SetText("eRedAdd", t.RedAdd);
    m.SetText("eRedChild", t.RedChild);
}

constexpr bool on = true;
constexpr bool off = false;

}  // namespace

bool ControlModel::RunPreset(std::string_view button) {
    if (button == "bPresetDefault")
        PresetDefault();
    else if (button == "bPresetWaves")
        PresetWaves();
    else if (button == "bPresetFeer")
        PresetFeer();
    else if (button == "bPresetBars")
        PresetBars();
    else if (button == "bPresetBoot")
        PresetBoot();
    else if (button == "bPresetTest")
        PresetTest();
    else if (button == "bPreset128")
        Preset128();
    else if (button == "bPreset32mark")
        Preset32mark();
    else
        return false;
    return true;
}

// Choosing from code runs nothing; the preset runs the field-size change itself.
void ControlModel::ChooseFieldSide(const char* side) {
    ChooseItem("cbWidth", FindItem("cbWidth", side));
}

void ControlModel::PresetDefault() {
    LoadBackground(world_, "europe.bmp");
    Redraw(world_, true);
    SetChecked("cbBg", on);
    ChooseFieldSide("512");
    eWidthChange();
    WriteEight(*this, {"2000,0", "1,0", "50,0", "0,2", "500,0", "10,0", "1,0", "0,9"});
    SetChecked("cbGreenMove", off);
    SetChecked("cbDNA", on);
    SetChecked("cbGreenOn", off);
    SetChecked("cbAge", off);
    SetChecked("cbPredatorOn", on);
    SetChecked("cbRsfx", off);
    SetChecked("cbSigm", off);
    SetChecked("cbGreenOn", off);
    SetChecked("cbNoDirect", off);
    SetChecked("cbScaleAuto", on);
    SetPosition("tbScale", 40);
    SetPosition("tbTimeScale", 0);
}

void ControlModel::PresetWaves() {
    ChooseFieldSide("512");
    eWidthChange();
    WriteEight(*this, {"5000,0", "20,0", "1,0", "0,9", "1000,0", "5,0", "1,0", "0,9"});
    SetChecked("cbGreenMove", on);
    SetChecked("cbDNA", on);
    SetChecked("cbPredatorOn", on);
    SetChecked("cbGreenOn", on);
    SetChecked("cbGreenNear", off);
    SetChecked("cbBg", off);
    SetChecked("cbAge", off);
    SetChecked("cbMass", off);
    SetChecked("cbTrace", off);
    SetChecked("cbScaleAuto", off);
    SetPosition("tbScale", 80);
    SetPosition("tbTimeScale", 20);
}

void ControlModel::PresetFeer() {
    ChooseFieldSide("256");
    SetChecked("cbImageScale", on);
    eWidthChange();
    WriteEight(*this, {"2000,0", "2,0", "0,7", "0,0", "500,0", "4,0", "1,0", "0,7"});
    SetChecked("cbGreenMove", off);
    SetChecked("cbDNA", on);
    SetChecked("cbPredatorOn", on);
    SetChecked("cbTwo", off);
    SetChecked("cbGreenOn", on);
    SetChecked("cbTrace", off);
    SetChecked("cbMass", off);
    SetChecked("cbGreenNear", on);
    SetChecked("cbGreenBars", off);
    SetChecked("cbBg", off);
    SetChecked("cbDarvin", on);
    SetChecked("cbScaleAuto", on);
    SetPosition("tbScale", 80);
    SetPosition("tbTimeScale", 30);
}

void ControlModel::PresetBars() {
    LoadBackground(world_, "bars.bmp");
    Redraw(world_, true);
    ChooseFieldSide("512");
    eWidthChange();
    SetChecked("cbBg", on);
    WriteEight(*this, {"2000,0", "5,0", "10,0", "0,0", "500,0", "5,0", "10,0", "0,7"});
    SetText("eStepPrice", "2,0");
    SetText("eBrainPrice", "2,0");
    SetText("eMaxAge", "10000");
    SetText("eKG", "-1,0");
    SetText("eKB", "0,4");
    SetChecked("cbMarks", off);
    SetChecked("cbGreenBars", on);
    SetChecked("cbGreenMove", off);
    SetChecked("cbDNA", on);
    SetChecked("cbPredatorOn", off);
    ChooseMemSteps(FindItem("cbMemSteps", "1"));
    SetChecked("cbGreenOn", on);
    SetChecked("cbTwo", off);
    SetChecked("cbMass", off);
    SetChecked("cbAge", off);
    SetChecked("cbTrace", off);
    SetPosition("tbScale", 55);
    SetPosition("tbTimeScale", 20);
    SetChecked("cbScaleAuto", off);
}

void ControlModel::PresetBoot() {
    LoadBackground(world_, "bars.bmp");
    ChooseFieldSide("64");
    SetChecked("cbImageScale", off);
    eWidthChange();
    WriteEight(*this, {"500,0", "1,0", "0,25", "0,0", "500,0", "2,0", "0,1", "0,8"});
    SetText("eMaxAge", "10000");
    SetText("eMutationValue", "0,05");
    SetText("eStepPrice", "2,0");
    SetText("eKG", "-2,0");
    SetText("eKB", "0,7");
    SetText("eFFDiscount", "0,99999");
    SetChecked("cbAge", off);
    SetChecked("cbGreenOn", on);
    SetChecked("cbTrace", off);
    SetChecked("cbMarks", off);
    SetChecked("cbGreenMove", off);
    SetChecked("cbDNA", on);
    SetChecked("cbBg", on);
    SetChecked("cbPredatorOn", off);
    SetChecked("cbDarvin", on);
    ChooseMemSteps(FindItem("cbMemSteps", "1"));
    SetChecked("cbMemOn", on);
    SetChecked("cbRsfx", off);
    SetChecked("cbRRandom", off);
    SetChecked("cbSigm", off);
    SetChecked("cbNoDirect", on);
    SetChecked("cbScaleAuto", on);
    SetPosition("tbScale", 85);
    SetPosition("tbTimeScale", 10);
}

void ControlModel::PresetTest() {
    LoadBackground(world_, "bars.bmp");
    ChooseFieldSide("512");
    eWidthChange();
    WriteEight(*this, {"200,0", "0,1", "0,0", "0,0", "500,0", "0,0", "0,0", "0,7"});
    SetText("eKG", "-1,0");
    SetText("eStepPrice", "0,00");
    SetText("eBrainPrice", "0,00");
    SetText("eMutationValue", "0,00");
    SetChecked("cbMutateLoop", off);
    SetChecked("cbTrace", off);
    SetChecked("cbGreenOn", on);
    SetChecked("cbMass", off);
    SetChecked("cbBg", on);
    SetChecked("cbDarvin", off);
    SetChecked("cbScaleAuto", off);
    SetPosition("tbScale", 80);
    SetPosition("tbTimeScale", 0);
    TestLines();
    Redraw(world_, true);
}

void ControlModel::Preset128() {
    LoadBackground(world_, "path.bmp");
    Redraw(world_, true);
    SetChecked("cbBg", on);
    ChooseFieldSide("128");
    eWidthChange();
    WriteEight(*this, {"500,0", "1,0", "1,5", "0,0", "500,0", "0,5", "0,1", "0,9"});
    SetText("eStepPrice", "0,0");
    SetText("eBrainPrice", "0,0");
    SetChecked("cbPredatorOn", off);
    SetText("eMutationValue", "0,01");
    SetChecked("cbMutateLoop", off);
    SetChecked("cbDNA", on);
    SetChecked("cbMemOn", on);
    SetChecked("cbMemRecur", on);
    SetChecked("cbSigm", off);
    SetChecked("cbRsfx", off);
    SetChecked("cbNoDirect", on);
    ChooseMemSteps(FindItem("cbMemSteps", "1"));
    SetChecked("cbRFuel", off);
    SetChecked("cbRTime", off);
    SetChecked("cbRNeig", on);
    SetChecked("cbRXY", off);
    SetChecked("cbRRandom", off);
    SetChecked("cbGreenMove", off);
    SetChecked("cbGreenBars", off);
    SetChecked("cbGreenNear", off);
    SetChecked("cbGreenOn", on);
    SetChecked("cbTwo", on);
    SetChecked("cbAge", off);
    SetChecked("cbDarvin", on);
    SetChecked("cbMarks", on);
    ClearBest(world_);
    SetText("eFFDiscount", "0,99999");
    SetText("eKG", "-1,0");
    SetPosition("tbScale", 95);
    SetPosition("tbTimeScale", 0);
    SetChecked("cbScaleAuto", on);
}

void ControlModel::Preset32mark() {
    LoadBackground(world_, "bars32.bmp");
    ChooseFieldSide("32");
    SetChecked("cbImageScale", off);
    eWidthChange();
    WriteEight(*this, {"200,0", "0,1", "1,0", "0,02", "1000,0", "2,0", "0,2", "0,8"});
    SetText("eMaxAge", "10000");
    SetText("eMutationValue", "0,05");
    SetText("eStepPrice", "2,0");
    SetText("eBrainPrice", "5,0");
    SetText("eKG", "-2,0");
    SetText("eKB", "0,3");
    SetText("eFFDiscount", "0,9999");
    SetChecked("cbMutateLoop", off);
    SetChecked("cbAge", off);
    SetChecked("cbGreenOn", on);
    SetChecked("cbTrace", off);
    SetChecked("cbMarks", on);
    SetChecked("cbGreenMove", on);
    SetChecked("cbGreenOnMarks", on);
    SetChecked("cbTwo", off);
    SetChecked("cbDNA", on);
    SetChecked("cbBg", on);
    SetChecked("cbPredatorOn", off);
    SetChecked("cbDarvin", on);
    ChooseMemSteps(FindItem("cbMemSteps", "1"));
    SetChecked("cbMemOn", on);
    SetChecked("cbRsfx", off);
    SetChecked("cbRRandom", off);
    SetChecked("cbSigm", off);
    SetChecked("cbNoDirect", on);
    SetChecked("cbScaleAuto", on);
    SetPosition("tbScale", 85);
    SetPosition("tbTimeScale", 10);
}

// Nine segments of 1, 2, 5, ... 65 cells in four groups: 852 creatures.
void ControlModel::TestLines() {
    auto blueLine = [&](int x, int y) {
        const CreatureId id = CreateCreature(world_, x, y, kKindBlue, false);
        if (id == kNoCreature) return;
        world_[id].Color = 255;
        std::memset(world_[id].Dna, 0, sizeof world_[id].Dna);
    };
    for (int i = 0; i <= 8; ++i) {
        for (int j = 0; j <= i * i; ++j) {
            CreateCreature(world_, 100 + i * i, 300 + j, kKindGreen, false);
            CreateCreature(world_, 350 + j, 300 + i * i, kKindGreen, false);
            blueLine(100 + i * i, 400 + j);
            blueLine(350 + j, 400 + i * i);
        }
    }
}

}  // namespace ambrel
