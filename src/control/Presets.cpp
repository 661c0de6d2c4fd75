/*
 * Sets the controls to one of eight ready-made configurations, chosen by the button's name in
 * RunPreset. A preset works through the control model, so a text or check box that really changes
 * runs the same reads and redraws as a user's change. The order inside a preset therefore matters:
 * the field side and eWidthChange come before the texts and the time scale, which that call may
 * overwrite. Options a preset does not name keep their earlier values, so the result partly
 * depends on what was set before.
 */
#include "control/Presets.h"

#include <cstring>

#include "control/ControlModel.h"
#include "control/OptionClicks.h"
#include "control/ParameterReads.h"
#include "environment/Background.h"
#include "frame/Redraw.h"
#include "heredity/Creation.h"
#include "heredity/Selection.h"
#include "world/ParameterTable.h"

namespace ambrel {
namespace {

// The four texts of each kind that every preset writes: the initial mass, the
// loss per frame, the inflow and the breeding chance, plants first.
struct KindTexts {
    // The presets fill this struct by position, and all the fields have the same type. Reordering
    // them would compile and silently move every preset's numbers to other parameters. The texts
    // are written with a decimal comma.
    const char* GreenFuelInit;
    const char* GreenFuelLoss;
    const char* GreenAdd;
    const char* GreenChild;
    const char* RedFuelInit;
    const char* RedFuelLoss;
    const char* RedAdd;
    const char* RedChild;
};

// A preset writes each text as a user would: a real change runs its read.
void SetParameter(ControlModel& m, auto Settings::*member, const char* text) {
    // The member pointer is a template parameter because the settings differ in type; the table
    // row found from it names the control. A text equal to the present one runs no read.
    m.SetText(ParameterOf(member).Control, text);
}

void WriteKindTexts(ControlModel& m, const KindTexts& t) {
    // Each changed text can start a read of its own, so the reads in the middle of this list see
    // new values for the rows already written and old ones for the rest. Only after the last line
    // do all eight belong to the preset.
    SetParameter(m, &Settings::GreenFuelInit, t.GreenFuelInit);
    SetParameter(m, &Settings::GreenFuelLoss, t.GreenFuelLoss);
    SetParameter(m, &Settings::GreenAdd, t.GreenAdd);
    SetParameter(m, &Settings::GreenChild, t.GreenChild);
    SetParameter(m, &Settings::RedFuelInit, t.RedFuelInit);
    SetParameter(m, &Settings::RedFuelLoss, t.RedFuelLoss);
    SetParameter(m, &Settings::RedAdd, t.RedAdd);
    SetParameter(m, &Settings::RedChild, t.RedChild);
}

constexpr bool on = true;
constexpr bool off = false;

// Choosing from code runs nothing; the preset runs the field-size change itself.
void ChooseFieldSide(ControlModel& m, const char* side) {
    const char* list = ParameterOf(&Settings::FieldMask).Control;
    // The side is looked up by its text, so the presets do not depend on the order of the list.
    m.ChooseItem(list, m.FindItem(list, side));
}

void PresetDefault(ControlModel& m) {
    // The picture is loaded before eWidthChange, because that call runs PadBackground on whatever
    // background is present.
    LoadBackground(m.Engine(), "europe.bmp");
    Redraw(m.Engine(), true);
    SetOption(m, &Settings::Bg, on);
    ChooseFieldSide(m, "512");
    // ChooseFieldSide ran nothing, so this call makes the new side take effect. Its read may
    // replace the two inflow texts with rescaled ones, so the kind texts are written afterwards;
    // in the opposite order the preset's inflows could be changed.
    eWidthChange(m);
    // By position, plants start with 2000,0, lose 1,0 per frame, have an inflow of 50,0 and a
    // breeding chance of 0,2; the last four texts are the same values for the other kind.
    WriteKindTexts(m, {"2000,0", "1,0", "50,0", "0,2", "500,0", "10,0", "1,0", "0,9"});
    SetOption(m, &Settings::GreenMove, off);
    SetOption(m, &Settings::DNA, on);
    SetOption(m, &Settings::GreenOn, off);
    SetOption(m, &Settings::ShowAge, off);
    SetOption(m, &Settings::PredatorOn, on);
    SetOption(m, &Settings::Rsfx, off);
    SetOption(m, &Settings::Sigm, off);
    SetOption(m, &Settings::GreenOn, off);
    SetOption(m, &Settings::NoDirect, off);
    SetOption(m, &Settings::ScaleAuto, on);
    m.SetPosition("tbScale", 40);
    // eWidthChange left tbTimeScale at 10, so a preset's own position has to be set after it.
    m.SetPosition("tbTimeScale", 0);
}

void PresetWaves(ControlModel& m) {
    ChooseFieldSide(m, "512");
    eWidthChange(m);
    WriteKindTexts(m, {"5000,0", "20,0", "1,0", "0,9", "1000,0", "5,0", "1,0", "0,9"});
    SetOption(m, &Settings::GreenMove, on);
    SetOption(m, &Settings::DNA, on);
    SetOption(m, &Settings::PredatorOn, on);
    SetOption(m, &Settings::GreenOn, on);
    SetOption(m, &Settings::GreenNear, off);
    SetOption(m, &Settings::Bg, off);
    SetOption(m, &Settings::ShowAge, off);
    SetOption(m, &Settings::ShowMass, off);
    SetOption(m, &Settings::Trace, off);
    SetOption(m, &Settings::ScaleAuto, off);
    m.SetPosition("tbScale", 80);
    m.SetPosition("tbTimeScale", 20);
}

void PresetFeer(ControlModel& m) {
    ChooseFieldSide(m, "256");
    // The click of ImageScale only blanks the view. Setting it before eWidthChange lets that call
    // draw the field again; set afterwards, the view would stay blank until some later redraw.
    SetOption(m, &Settings::ImageScale, on);
    eWidthChange(m);
    WriteKindTexts(m, {"2000,0", "2,0", "0,7", "0,0", "500,0", "4,0", "1,0", "0,7"});
    SetOption(m, &Settings::GreenMove, off);
    SetOption(m, &Settings::DNA, on);
    SetOption(m, &Settings::PredatorOn, on);
    SetOption(m, &Settings::Two, off);
    SetOption(m, &Settings::GreenOn, on);
    // Trace goes off before ShowMass, because with Trace still on, unticking ShowMass would tick
    // ShowAge.
    SetOption(m, &Settings::Trace, off);
    SetOption(m, &Settings::ShowMass, off);
    SetOption(m, &Settings::GreenNear, on);
    SetOption(m, &Settings::GreenBars, off);
    SetOption(m, &Settings::Bg, off);
    SetOption(m, &Settings::Darvin, on);
    SetOption(m, &Settings::ScaleAuto, on);
    m.SetPosition("tbScale", 80);
    m.SetPosition("tbTimeScale", 30);
}

void PresetBars(ControlModel& m) {
    LoadBackground(m.Engine(), "bars.bmp");
    Redraw(m.Engine(), true);
    ChooseFieldSide(m, "512");
    eWidthChange(m);
    // By now the picture is loaded and padded, so the rebuild that a real change of Bg runs uses
    // the finished background.
    SetOption(m, &Settings::Bg, on);
    WriteKindTexts(m, {"2000,0", "5,0", "10,0", "0,0", "500,0", "5,0", "10,0", "0,7"});
    SetParameter(m, &Settings::StepPrice, "2,0");
    SetParameter(m, &Settings::BrainPrice, "2,0");
    SetParameter(m, &Settings::MaxAge, "10000");
    SetParameter(m, &Settings::KG, "-1,0");
    SetParameter(m, &Settings::KB, "0,4");
    SetOption(m, &Settings::Marks, off);
    SetOption(m, &Settings::GreenBars, on);
    SetOption(m, &Settings::GreenMove, off);
    SetOption(m, &Settings::DNA, on);
    SetOption(m, &Settings::PredatorOn, off);
    // This follows the DNA line on purpose of order: a real change of DNA runs cbMemOnClick, which
    // chooses item 0 or 1 by index and would replace a choice made earlier. Here the item is found
    // by its text.
    ChooseMemSteps(m, m.FindItem(ParameterOf(&Settings::MemSteps).Control, "1"));
    SetOption(m, &Settings::GreenOn, on);
    SetOption(m, &Settings::Two, off);
    SetOption(m, &Settings::ShowMass, off);
    SetOption(m, &Settings::ShowAge, off);
    SetOption(m, &Settings::Trace, off);
    m.SetPosition("tbScale", 55);
    m.SetPosition("tbTimeScale", 20);
    SetOption(m, &Settings::ScaleAuto, off);
}

void PresetBoot(ControlModel& m) {
    LoadBackground(m.Engine(), "bars.bmp");
    ChooseFieldSide(m, "64");
    SetOption(m, &Settings::ImageScale, off);
    eWidthChange(m);
    WriteKindTexts(m, {"500,0", "1,0", "0,25", "0,0", "500,0", "2,0", "0,1", "0,8"});
    SetParameter(m, &Settings::MaxAge, "10000");
    SetParameter(m, &Settings::MutationValue, "0,05");
    SetParameter(m, &Settings::StepPrice, "2,0");
    SetParameter(m, &Settings::KG, "-2,0");
    SetParameter(m, &Settings::KB, "0,7");
    SetParameter(m, &Settings::FFDiscount, "0,99999");
    SetOption(m, &Settings::ShowAge, off);
    SetOption(m, &Settings::GreenOn, on);
    SetOption(m, &Settings::Trace, off);
    SetOption(m, &Settings::Marks, off);
    SetOption(m, &Settings::GreenMove, off);
    SetOption(m, &Settings::DNA, on);
    SetOption(m, &Settings::Bg, on);
    SetOption(m, &Settings::PredatorOn, off);
    SetOption(m, &Settings::Darvin, on);
    ChooseMemSteps(m, m.FindItem(ParameterOf(&Settings::MemSteps).Control, "1"));
    // DNA is set earlier because cbMemOnClick counts this box only while it is enabled. A real
    // change here makes that handler choose the item at index 1, after the choice on the line
    // above.
    SetOption(m, &Settings::MemOn, on);
    SetOption(m, &Settings::Rsfx, off);
    SetOption(m, &Settings::RRandom, off);
    SetOption(m, &Settings::Sigm, off);
    SetOption(m, &Settings::NoDirect, on);
    SetOption(m, &Settings::ScaleAuto, on);
    m.SetPosition("tbScale", 85);
    m.SetPosition("tbTimeScale", 10);
}

void PresetTest(ControlModel& m) {
    LoadBackground(m.Engine(), "bars.bmp");
    ChooseFieldSide(m, "512");
    eWidthChange(m);
    // Both inflows and the plants' breeding chance are zero here, as is the loss of the other
    // kind; its breeding chance, the last text, stays at 0,7.
    WriteKindTexts(m, {"200,0", "0,1", "0,0", "0,0", "500,0", "0,0", "0,0", "0,7"});
    SetParameter(m, &Settings::KG, "-1,0");
    SetParameter(m, &Settings::StepPrice, "0,00");
    SetParameter(m, &Settings::BrainPrice, "0,00");
    SetParameter(m, &Settings::MutationValue, "0,00");
    SetOption(m, &Settings::MutateLoop, off);
    SetOption(m, &Settings::Trace, off);
    SetOption(m, &Settings::GreenOn, on);
    SetOption(m, &Settings::ShowMass, off);
    SetOption(m, &Settings::Bg, on);
    SetOption(m, &Settings::Darvin, off);
    SetOption(m, &Settings::ScaleAuto, off);
    m.SetPosition("tbScale", 80);
    m.SetPosition("tbTimeScale", 0);
    // The lines are placed after eWidthChange because they need the large field: their coordinates
    // reach x = 414 and y = 464, both below 512. The redraw after them brings the view up to date.
    TestLines(m);
    Redraw(m.Engine(), true);
}

void Preset128(ControlModel& m) {
    LoadBackground(m.Engine(), "path.bmp");
    Redraw(m.Engine(), true);
    SetOption(m, &Settings::Bg, on);
    ChooseFieldSide(m, "128");
    eWidthChange(m);
    WriteKindTexts(m, {"500,0", "1,0", "1,5", "0,0", "500,0", "0,5", "0,1", "0,9"});
    SetParameter(m, &Settings::StepPrice, "0,0");
    SetParameter(m, &Settings::BrainPrice, "0,0");
    SetOption(m, &Settings::PredatorOn, off);
    SetParameter(m, &Settings::MutationValue, "0,01");
    SetOption(m, &Settings::MutateLoop, off);
    SetOption(m, &Settings::DNA, on);
    // DNA comes first so that the box is enabled when cbMemOnClick looks at it.
    SetOption(m, &Settings::MemOn, on);
    SetOption(m, &Settings::MemRecur, on);
    SetOption(m, &Settings::Sigm, off);
    SetOption(m, &Settings::Rsfx, off);
    SetOption(m, &Settings::NoDirect, on);
    // Chosen after DNA and MemOn, whose clicks pick an item by index, so this choice is the one
    // that remains.
    ChooseMemSteps(m, m.FindItem(ParameterOf(&Settings::MemSteps).Control, "1"));
    SetOption(m, &Settings::RFuel, off);
    SetOption(m, &Settings::RTime, off);
    SetOption(m, &Settings::RNeig, on);
    SetOption(m, &Settings::RXY, off);
    SetOption(m, &Settings::RRandom, off);
    SetOption(m, &Settings::GreenMove, off);
    SetOption(m, &Settings::GreenBars, off);
    SetOption(m, &Settings::GreenNear, off);
    SetOption(m, &Settings::GreenOn, on);
    SetOption(m, &Settings::Two, on);
    SetOption(m, &Settings::ShowAge, off);
    SetOption(m, &Settings::Darvin, on);
    SetOption(m, &Settings::Marks, on);
    // No other preset calls ClearBest itself.
    ClearBest(m.Engine());
    SetParameter(m, &Settings::FFDiscount, "0,99999");
    SetParameter(m, &Settings::KG, "-1,0");
    m.SetPosition("tbScale", 95);
    m.SetPosition("tbTimeScale", 0);
    SetOption(m, &Settings::ScaleAuto, on);
}

void Preset32mark(ControlModel& m) {
    LoadBackground(m.Engine(), "bars32.bmp");
    ChooseFieldSide(m, "32");
    SetOption(m, &Settings::ImageScale, off);
    eWidthChange(m);
    WriteKindTexts(m, {"200,0", "0,1", "1,0", "0,02", "1000,0", "2,0", "0,2", "0,8"});
    SetParameter(m, &Settings::MaxAge, "10000");
    SetParameter(m, &Settings::MutationValue, "0,05");
    SetParameter(m, &Settings::StepPrice, "2,0");
    SetParameter(m, &Settings::BrainPrice, "5,0");
    SetParameter(m, &Settings::KG, "-2,0");
    SetParameter(m, &Settings::KB, "0,3");
    SetParameter(m, &Settings::FFDiscount, "0,9999");
    SetOption(m, &Settings::MutateLoop, off);
    SetOption(m, &Settings::ShowAge, off);
    SetOption(m, &Settings::GreenOn, on);
    SetOption(m, &Settings::Trace, off);
    SetOption(m, &Settings::Marks, on);
    SetOption(m, &Settings::GreenMove, on);
    SetOption(m, &Settings::GreenOnMarks, on);
    SetOption(m, &Settings::Two, off);
    SetOption(m, &Settings::DNA, on);
    SetOption(m, &Settings::Bg, on);
    SetOption(m, &Settings::PredatorOn, off);
    SetOption(m, &Settings::Darvin, on);
    ChooseMemSteps(m, m.FindItem(ParameterOf(&Settings::MemSteps).Control, "1"));
    // If MemOn was off, its click runs now and picks the memory steps by index; if it was already
    // on, the item chosen just above stays.
    SetOption(m, &Settings::MemOn, on);
    SetOption(m, &Settings::Rsfx, off);
    SetOption(m, &Settings::RRandom, off);
    SetOption(m, &Settings::Sigm, off);
    SetOption(m, &Settings::NoDirect, on);
    SetOption(m, &Settings::ScaleAuto, on);
    m.SetPosition("tbScale", 85);
    m.SetPosition("tbTimeScale", 10);
}

}  // namespace

// Nine segments of 1, 2, 5, ... 65 cells in four groups: 852 creatures.
void TestLines(ControlModel& m) {
    World& world = m.Engine();
    // Despite its name this places a single creature; the loops below make the line.
    auto blueLine = [&](int x, int y) {
        const CreatureId id = CreateCreature(world, x, y, kKindBlue, false);
        // A refused cell gives no valid id, so nothing may be looked up with it.
        if (id == kNoCreature) return;
        world[id].Color = 255;
        // Every creature placed here gets the same all-zero genes instead of those it was created
        // with. The sizeof covers them all only as long as Dna is an array and not a pointer.
        std::memset(world[id].Dna, 0, sizeof world[id].Dna);
    };
    for (int i = 0; i <= 8; ++i) {
        // The bound is inclusive, so a segment has i * i + 1 cells: i = 2 gives five, at x = 104
        // and y = 300 to 304 in the first group. The groups at x = 100 hold upright segments,
        // those at x = 350 level ones. Since i * i is also the offset between segments, the gaps
        // widen: they stand at 100, 101, 104, 109 and so on up to 164.
        for (int j = 0; j <= i * i; ++j) {
            CreateCreature(world, 100 + i * i, 300 + j, kKindGreen, false);
            CreateCreature(world, 350 + j, 300 + i * i, kKindGreen, false);
            blueLine(100 + i * i, 400 + j);
            blueLine(350 + j, 400 + i * i);
        }
    }
}

bool RunPreset(ControlModel& m, std::string_view button) {
    // Names are compared exactly. An unknown name changes nothing and returns false, which tells
    // the caller that the button is not a preset.
    if (button == "bPresetDefault")
        PresetDefault(m);
    else if (button == "bPresetWaves")
        PresetWaves(m);
    else if (button == "bPresetFeer")
        PresetFeer(m);
    else if (button == "bPresetBars")
        PresetBars(m);
    else if (button == "bPresetBoot")
        PresetBoot(m);
    else if (button == "bPresetTest")
        PresetTest(m);
    else if (button == "bPreset128")
        Preset128(m);
    else if (button == "bPreset32mark")
        Preset32mark(m);
    else
        return false;
    return true;
}

}  // namespace ambrel
