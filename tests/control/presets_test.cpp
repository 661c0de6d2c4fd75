/*
 * Presses the preset buttons and compares the controls and the world with expected values written
 * out here. Two parameterized suites run the same checks over several buttons, and single tests
 * cover what only one preset does. Most look at the state after the click, while two use hooks to
 * watch the order of changes within a press and a press during a run.
 */
#include <map>

#include "control/ControlFixture.h"
#include "world/Store.h"

namespace ambrel::testing {
namespace {

// The side and greenAdd are strings because they are compared with control texts, decimal comma
// included.
struct PresetRow {
    const char* button;
    const char* side;
    const char* greenAdd;
    bool scaleAuto;
    int timeScale;
};
// GoogleTest finds this by argument lookup and names the button in failures; without it, the row
// would be printed as raw bytes.
void PrintTo(const PresetRow& row, std::ostream* os) {
    *os << row.button;
}

const PresetRow kPresets[] = {
    {"bPresetDefault", "512", "50,0", true, 1}, {"bPresetWaves", "512", "1,0", false, 20},
    {"bPresetFeer", "256", "0,7", true, 30},    {"bPresetBars", "512", "10,0", false, 20},
    {"bPresetBoot", "64", "0,25", true, 10},    {"bPresetTest", "512", "0,0", false, 1},
    {"bPreset128", "128", "1,5", true, 1},      {"bPreset32mark", "32", "1,0", true, 10},
};

// The state a user can set: texts, ticks, chosen items and positions.
std::map<std::string, std::string> Settable(const ControlModel& m) {
    std::map<std::string, std::string> state;
    for (const std::string& name : m.Names()) {
        const Control& c = m.Get(name);
        switch (c.Kind) {
            case ControlKind::Edit:
                state[name] = c.Text;
                break;
            case ControlKind::CheckBox:
                // The enabled state is part of the value, so a lock that differs after the second
                // press is noticed too.
                state[name] =
                    std::string(c.Checked ? "on" : "off") + (c.Enabled ? "" : " disabled");
                break;
            case ControlKind::ComboBox:
                state[name] = m.ChosenItem(name) + (c.Enabled ? "" : " disabled");
                break;
            case ControlKind::TrackBar:
                state[name] = std::to_string(c.Position);
                break;
            default:
                break;
        }
    }
    return state;
}

// ControlFixture supplies the model and WithParamInterface supplies GetParam.
class EveryPreset : public ControlFixture, public ::testing::WithParamInterface<PresetRow> {};

TEST_P(EveryPreset, SetsItsConfigurationWithoutMessages) {
    const PresetRow& p = GetParam();
    ASSERT_TRUE(model->UserClick(p.button));
    EXPECT_TRUE(model->MessagesShown.empty());
    EXPECT_EQ(model->ChosenItem("cbWidth"), p.side);
    // The mask is the side less one: "64" gives 63, and WanderX is then 63 / 2 = 31.
    EXPECT_EQ(world.Params.FieldMask + 1, std::stoi(p.side));
    EXPECT_EQ(world.Field.Width(), world.Params.FieldMask + 1);
    EXPECT_EQ(C("eGreenAdd").Text, p.greenAdd);
    EXPECT_EQ(C("cbScaleAuto").Checked, p.scaleAuto);
    EXPECT_EQ(C("tbTimeScale").Position, p.timeScale);
    EXPECT_EQ(world.WanderX, world.Params.FieldMask / 2);
    EXPECT_EQ(C("bStartStop").Text, kCaptionStart);
}

TEST_P(EveryPreset, PressedTwiceChangesNoTextButStillEmptiesTheGrid) {
    const PresetRow& p = GetParam();
    model->UserClick(p.button);
    const auto first = Settable(*model);
    // The right button puts creatures on the field, so that the second press has a grid to empty.
    model->MouseDown(MouseButton::Right, 5, 5);
    model->MouseUp();
    const int32_t live = world.LiveCount;
    const Creature& green = world[world.KindStats[kKindGreen].Head];
    const int cellX = green.CellX, cellY = green.CellY;
    ASSERT_NE(world.Grid(kKindGreen, cellX, cellY), kNoCreature);
    changed.clear();

    model->UserClick(p.button);

    EXPECT_EQ(Settable(*model), first);
    // Setting an edit to the text it already holds must not count as a change. Controls of other
    // kinds may be reported.
    for (const std::string& name : changed)
        EXPECT_NE(C(name.c_str()).Kind, ControlKind::Edit) << name << " changed";
    EXPECT_EQ(world.Grid(kKindGreen, cellX, cellY), kNoCreature);
    // Emptying the grid leaves the live count as it was. Only bPresetTest raises it, by the 852
    // creatures it plants on each press.
    EXPECT_EQ(world.LiveCount, live + (std::string(p.button) == "bPresetTest" ? 852 : 0));
}

// The button name becomes part of the test name, which must be unique and is limited to letters
// and digits, with underscores discouraged.
INSTANTIATE_TEST_SUITE_P(Presets, EveryPreset, ::testing::ValuesIn(kPresets),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(ControlFixture, DefaultFromA256FieldRescalesBeforeItsOwnTexts) {
    // Going down to 256 quarters the area, so the edit now holds 2,500.
    model->UserChooseItem("cbWidth", model->FindItem("cbWidth", "256"));
    ASSERT_EQ(C("eGreenAdd").Text, "2,500");
    std::vector<std::string> greenAdd, redAdd;
    model->ChangedHook = [&](const std::string& name) {
        if (name == "eGreenAdd") greenAdd.push_back(C("eGreenAdd").Text);
        if (name == "eRedAdd") redAdd.push_back(C("eRedAdd").Text);
    };

    model->UserClick("bPresetDefault");

    // Back at 512 the area is four times as large: 2,5 x 4 gives "10,000", and then the preset
    // writes "50,0". In the other order the 50 would be rescaled to 200. For eRedAdd both values
    // equal 1, but the texts differ, so both changes are reported.
    EXPECT_EQ(greenAdd, (std::vector<std::string>{"10,000", "50,0"}));
    EXPECT_EQ(redAdd, (std::vector<std::string>{"1,000", "1,0"}));
    EXPECT_EQ(world.Params.GreenAdd, 50.0f);
    EXPECT_EQ(world.Params.RedAdd, 1.0f);
}

TEST_F(ControlFixture, TestPlantsItsLinesOnEveryPress) {
    model->UserClick("bPresetTest");
    EXPECT_EQ(world.LiveCount, 852);
    // Half of the 852 creatures are blue.
    EXPECT_EQ(world.BlueCount, 426);
    EXPECT_EQ(C("laCalc1").Text, "0");
    EXPECT_EQ(C("laCalc2").Text, "0");
    EXPECT_EQ(world.Params.TotalInflow, 0.0f);

    // The longest segments: greens in column 164 and in row 364, blues likewise below.
    EXPECT_NE(world.Grid(kKindGreen, 164, 300 + 64), kNoCreature);
    EXPECT_NE(world.Grid(kKindGreen, 350 + 64, 364), kNoCreature);
    EXPECT_NE(world.Grid(kKindBlue, 164, 464), kNoCreature);
    EXPECT_NE(world.Grid(kKindBlue, 414, 464), kNoCreature);
    // One cell past the end is empty, so row 464 is the last of this blue column.
    EXPECT_EQ(world.Grid(kKindBlue, 164, 465), kNoCreature);
    ForEachCreature(world, kKindBlue, [&](CreatureId id) {
        const Creature& c = world[id];
        EXPECT_EQ(c.Color, 255u);
        for (const auto& row : c.Dna)
            for (int8_t w : row) ASSERT_EQ(w, 0);
    });

    // Nothing is removed first, so a second press brings the count to 1704.
    model->UserClick("bPresetTest");
    EXPECT_EQ(world.LiveCount, 2 * 852);
}

class MemoryPreset : public ControlFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(MemoryPreset, EndsWithOneMemoryStepEnabled) {
    model->UserChooseItem("cbMemSteps", model->FindItem("cbMemSteps", "256"));
    // Starts from the hardest case, a locked choice at "0", which the preset has to unlock as well
    // as change.
    model->UserSetChecked("cbDNA", false);  // locks the choice at "0"
    ASSERT_FALSE(C("cbMemSteps").Enabled);

    model->UserClick(GetParam());

    EXPECT_EQ(model->ChosenItem("cbMemSteps"), "1");
    EXPECT_EQ(world.Params.MemSteps, 1);
    EXPECT_TRUE(C("cbMemSteps").Enabled);
    EXPECT_TRUE(C("cbMemOn").Enabled);
}

// The prefix may repeat because the suite differs. With no name function given, these tests are
// numbered from 0.
INSTANTIATE_TEST_SUITE_P(Presets, MemoryPreset,
                         ::testing::Values("bPresetBoot", "bPreset128", "bPreset32mark"));

TEST_F(ControlFixture, Preset128ClearsTheBestGene) {
    model->MouseDown(MouseButton::Left, 10, 10);
    model->MouseUp();
    RunFrames(1);
    // Makes sure there is a best gene to clear; otherwise the checks after the click would prove
    // nothing.
    ASSERT_EQ(world.GenVersion, 1);
    ASSERT_NE(world.DefaultGene->Color, 0x808080u);
    model->UserClick("bPreset128");
    EXPECT_EQ(world.GenVersion, 0);
    EXPECT_EQ(world.DefaultGene->Color, 0x808080u);  // a fresh record
    EXPECT_EQ(C("laGenVersion").Text, "0");
}

TEST_F(ControlFixture, APresetDuringARunAppliesBetweenTurns) {
    model->UserClick("bPresetTest");
    int pumps = 0;
    model->PumpHook = [&] {
        // Only the first pump presses the button, and counting before the comparison keeps a pump
        // caused by the click from pressing it again.
        if (++pumps == 1) model->UserClick("bPresetBoot");
    };
    RunFrames(2);
    EXPECT_EQ(world.Params.FieldMask, 63);
    EXPECT_EQ(world.Iteration, 1);
    // The blues planted by bPresetTest stood as far out as column 414 and row 464; on a field of
    // side 64 their cells must end at 63.
    ForEachCreature(world, kKindBlue, [&](CreatureId id) {
        ASSERT_LE(world[id].CellX, 63);
        ASSERT_LE(world[id].CellY, 63);
    });
}

}  // namespace
}  // namespace ambrel::testing
