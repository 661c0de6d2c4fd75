/*
 * Drives the control model the way a user would, by ticking, typing, choosing, clicking and
 * dragging, and checks that the controls, the settings and the world change together. Two tables
 * spell out which control belongs to which setting, and loops over them catch crossed bindings.
 * Other tests follow the chains in which one control changes another, the parameter read with its
 * error messages, and the mapping from mouse points to cells. The fixture builds a new model and
 * world for each test and empties the list of changes after start-up, so a test sees only its own.
 */
#include <algorithm>
#include <filesystem>

#include "control/ControlFixture.h"
#include "display/Views.h"
#include "world/Store.h"

namespace ambrel::testing {
namespace {

using ControlModelTest = ControlFixture;

// The binding of every check box, written out: box, option, its default.
struct OptionPair {
    const char* CheckBox;
    // A pointer to member, applied as world.Params.*Member, lets one loop reach each listed option
    // without naming it.
    bool Settings::*Member;
    bool Default;
};

// The rows are also the click order. Each click leaves its state behind for the next row, so
// moving a row can change which boxes are enabled when their turn comes.
const OptionPair kOptionPairs[] = {
    {"cbBg", &Settings::Bg, true},
    {"cbTrace", &Settings::Trace, false},
    {"cbAge", &Settings::ShowAge, false},
    {"cbMass", &Settings::ShowMass, false},
    {"cbTwo", &Settings::Two, true},
    {"cbGreenOn", &Settings::GreenOn, true},
    {"cbPath", &Settings::Path, false},
    {"cbEaten", &Settings::Eaten, false},
    {"cbBorn", &Settings::Born, false},
    {"cbOnlyBest", &Settings::OnlyBest, false},
    {"cbGreenMove", &Settings::GreenMove, false},
    {"cbGreenBars", &Settings::GreenBars, false},
    {"cbGreenNear", &Settings::GreenNear, false},
    {"cbGreenOnMarks", &Settings::GreenOnMarks, false},
    {"cbPredatorOn", &Settings::PredatorOn, true},
    {"cbMutateLoop", &Settings::MutateLoop, true},
    {"cbMarks", &Settings::Marks, false},
    {"cbMarkErase", &Settings::MarkErase, false},
    {"cbDarvin", &Settings::Darvin, true},
    {"cbDNA", &Settings::DNA, true},
    {"cbMemOn", &Settings::MemOn, true},
    {"cbMemRecur", &Settings::MemRecur, true},
    {"cbNoDirect", &Settings::NoDirect, true},
    {"cbRsfx", &Settings::Rsfx, false},
    {"cbSigm", &Settings::Sigm, false},
    {"cbRXY", &Settings::RXY, false},
    {"cbRRandom", &Settings::RRandom, true},
    {"cbRTime", &Settings::RTime, true},
    {"cbRBg", &Settings::RBg, true},
    {"cbRNeig", &Settings::RNeig, true},
    {"cbRFuel", &Settings::RFuel, true},
    {"cbRSayListen", &Settings::RSayListen, true},
    {"cbScaleAuto", &Settings::ScaleAuto, true},
    {"cbImageScale", &Settings::ImageScale, false},
};

// Each click must move its own option and no other: a box bound to a
// neighbour's field (or to none) shows up here.
TEST_F(ControlModelTest, EveryCheckBoxWritesItsOwnOptionBeforeItsClickHandling) {
    // The defaults are checked in a pass of their own, because the clicks below change them and
    // may move options of later rows.
    for (const OptionPair& o : kOptionPairs) {
        SCOPED_TRACE(o.CheckBox);
        ASSERT_TRUE(model->Has(o.CheckBox));
        EXPECT_EQ(world.Params.*o.Member, o.Default);
        EXPECT_EQ(C(o.CheckBox).Checked, o.Default);
    }
    for (const OptionPair& o : kOptionPairs) {
        SCOPED_TRACE(o.CheckBox);
        // A disabled box refuses the user. Unticking cbDNA disables cbMemOn, for example, so that
        // row is passed over when the loop gets there.
        if (!C(o.CheckBox).Enabled) continue;
        // With the clicked option set by hand, this copy is what the settings should be if no
        // chain ran. Options that differ from it must agree with their own boxes.
        Settings before = world.Params;
        const bool to = !C(o.CheckBox).Checked;
        model->UserSetChecked(o.CheckBox, to);
        EXPECT_EQ(world.Params.*o.Member, to);
        // Only the chained boxes may move other options, and then their boxes follow.
        before.*o.Member = to;
        for (const OptionPair& other : kOptionPairs) {
            if (world.Params.*other.Member == before.*other.Member) continue;
            EXPECT_EQ(world.Params.*other.Member, C(other.CheckBox).Checked) << other.CheckBox;
        }
    }
    for (const OptionPair& o : kOptionPairs)  // the chained handlers kept every mirror too
        EXPECT_EQ(world.Params.*o.Member, C(o.CheckBox).Checked) << o.CheckBox;
}

// The binding of every parameter edit, written out: edit, default text, field.
struct ParameterPair {
    const char* Edit;
    const char* Default;
    // Exactly one of the two pointers is set in each row and the other is null. FieldOf relies on
    // this, since it takes Int whenever Float is null.
    float Settings::*Float;
    int32_t Settings::*Int;
};

const ParameterPair kParameterPairs[] = {
    {"eGreenFuelInit", "500,0", &Settings::GreenFuelInit, nullptr},
    {"eGreenFuelLoss", "0,1", &Settings::GreenFuelLoss, nullptr},
    {"eGreenAdd", "10,0", &Settings::GreenAdd, nullptr},
    {"eGreenChild", "0,2", &Settings::GreenChild, nullptr},
    {"eRedFuelInit", "500,0", &Settings::RedFuelInit, nullptr},
    {"eRedFuelLoss", "5,0", &Settings::RedFuelLoss, nullptr},
    {"eRedAdd", "1,0", &Settings::RedAdd, nullptr},
    {"eRedChild", "0,9", &Settings::RedChild, nullptr},
    {"eStepPrice", "5,0", &Settings::StepPrice, nullptr},
    {"eBrainPrice", "1,0", &Settings::BrainPrice, nullptr},
    {"eMaxAge", "10000", nullptr, &Settings::MaxAge},
    {"eMutationValue", "0,02", &Settings::MutationValue, nullptr},
    {"eFFDiscount", "0,9999", &Settings::FFDiscount, nullptr},
    {"eKG", "-1,0", &Settings::KG, nullptr},
    {"eKB", "0,7", &Settings::KB, nullptr},
};

// A double holds every float and every 32-bit integer exactly, so the tests can compare the
// results with plain equality.
double FieldOf(const Settings& s, const ParameterPair& p) {
    return p.Float ? double(s.*p.Float) : double(s.*p.Int);
}

// A text typed into each edit lands in its own field and in no other.
TEST_F(ControlModelTest, EveryParameterEditReadsIntoItsOwnField) {
    // Each edit gets its own number, 3 for the first row up to 17 for the last. Whole numbers have
    // no decimal comma, so the same kind of text suits the float fields and the integer MaxAge.
    int value = 3;
    for (const ParameterPair& p : kParameterPairs) {
        SCOPED_TRACE(p.Edit);
        EXPECT_EQ(C(p.Edit).Text, p.Default);
        // Taken anew for each row, since the earlier rows have already changed their fields.
        const Settings before = world.Params;
        ASSERT_TRUE(model->UserSetText(p.Edit, std::to_string(value)));
        EXPECT_EQ(FieldOf(world.Params, p), value);
        for (const ParameterPair& other : kParameterPairs) {
            if (&other == &p) continue;
            EXPECT_EQ(FieldOf(world.Params, other), FieldOf(before, other)) << other.Edit;
        }
        ++value;
    }
    EXPECT_TRUE(model->MessagesShown.empty());
}

// The message of a failed read names the edit that holds the text, whichever
// edit's change ran the read.
TEST_F(ControlModelTest, AReadMessageNamesTheEditThatHoldsTheText) {
    const struct {
        const char* Edit;
        // Each text is wrong for its own edit: 1,5 would do for a float field but not for the
        // integer eMaxAge.
        const char* Text;
    } cases[] = {{"eRedChild", "a"}, {"eRedAdd", "b"},     {"eMaxAge", "1,5"},
                 {"eKB", "c"},       {"eFFDiscount", "d"}, {"eMutationValue", "e"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Edit);
        std::string named;
        // The name is picked up inside the hook, because MessageControl is empty again once
        // UserSetText returns.
        model->MessageHook = [&](const std::string&) { named = model->MessageControl(); };
        model->UserSetText(c.Edit, c.Text);
        EXPECT_EQ(named, c.Edit);
        EXPECT_EQ(model->MessageControl(), "");
        model->MessageHook = nullptr;
        // Valid text goes back in before the next case. A bad text left here could stop the next
        // read first and put this edit's name in its message.
        model->UserSetText(c.Edit, "1");
    }
}

TEST_F(ControlModelTest, MemoryEnablingFollowsTheBrainAndMemoryBoxes) {
    ASSERT_TRUE(model->UserChooseItem("cbMemSteps", model->FindItem("cbMemSteps", "256")));
    EXPECT_EQ(world.Params.MemSteps, 256);

    // Switching the brain off takes the steps from 256 to 0 and disables both memory controls, but
    // cbMemOn keeps its tick. User calls on the disabled controls return false.
    model->UserSetChecked("cbDNA", false);
    EXPECT_EQ(model->ChosenItem("cbMemSteps"), "0");
    EXPECT_EQ(world.Params.MemSteps, 0);
    EXPECT_FALSE(C("cbMemOn").Enabled);
    EXPECT_TRUE(C("cbMemOn").Checked);
    EXPECT_FALSE(C("cbMemSteps").Enabled);
    EXPECT_FALSE(model->UserSetChecked("cbMemOn", false));
    EXPECT_FALSE(model->UserChooseItem("cbMemSteps", 3));

    // Switching it on again gives 1 step, not the 256 chosen before: the earlier choice is not
    // remembered. Unticking and ticking cbMemOn below ends at 1 as well.
    model->UserSetChecked("cbDNA", true);
    EXPECT_EQ(model->ChosenItem("cbMemSteps"), "1");
    EXPECT_EQ(world.Params.MemSteps, 1);
    EXPECT_TRUE(C("cbMemOn").Enabled);
    EXPECT_TRUE(C("cbMemSteps").Enabled);

    model->UserSetChecked("cbMemOn", false);
    EXPECT_EQ(world.Params.MemSteps, 0);
    EXPECT_FALSE(C("cbMemSteps").Enabled);
    model->UserSetChecked("cbMemOn", true);
    EXPECT_EQ(world.Params.MemSteps, 1);
    EXPECT_TRUE(C("cbMemSteps").Enabled);
}

// One sequence of three actions, set cbTrace, tick a first box, then make the click under test,
// with the state expected of both colouring boxes afterwards.
struct ChainRow {
    bool trace;
    const char* first;  // ticked before the click
    const char* click;
    bool clickTo;
    bool massAfter, ageAfter;
};

class MassAgeChain : public ControlFixture, public ::testing::WithParamInterface<ChainRow> {};

TEST_P(MassAgeChain, KeepsAtMostOneColouringAndExactlyOneWithTrace) {
    const ChainRow& r = GetParam();
    model->UserSetChecked("cbTrace", r.trace);
    model->UserSetChecked(r.first, true);
    model->UserSetChecked(r.click, r.clickTo);
    EXPECT_EQ(C("cbMass").Checked, r.massAfter);
    EXPECT_EQ(C("cbAge").Checked, r.ageAfter);
    // The options are checked beside the boxes, since a chained change has to reach both.
    EXPECT_EQ(world.Params.ShowMass, r.massAfter);
    EXPECT_EQ(world.Params.ShowAge, r.ageAfter);
}

// Without cbTrace, ticking one colouring unticks the other. With it, unticking cbMass ticks cbAge
// instead, and the reverse, so one remains. The third row names cbTrace as its first box, which is
// already ticked, so cbMass is clicked with no colouring picked by hand.
INSTANTIATE_TEST_SUITE_P(Chains, MassAgeChain,
                         ::testing::Values(ChainRow{false, "cbAge", "cbMass", true, false, false},
                                           ChainRow{false, "cbMass", "cbAge", true, false, false},
                                           ChainRow{true, "cbTrace", "cbMass", true, true, false},
                                           ChainRow{true, "cbMass", "cbMass", false, false, true},
                                           ChainRow{true, "cbAge", "cbAge", false, true, false},
                                           ChainRow{true, "cbAge", "cbMass", true, true, false}));

TEST_F(ControlModelTest, EatenMarksHideTheGreens) {
    // The chain works in both directions: ticking cbEaten unticks cbGreenOn, and unticking it
    // ticks cbGreenOn again.
    model->UserSetChecked("cbEaten", true);
    EXPECT_FALSE(C("cbGreenOn").Checked);
    EXPECT_FALSE(world.Params.GreenOn);
    model->UserSetChecked("cbEaten", false);
    EXPECT_TRUE(C("cbGreenOn").Checked);
    EXPECT_TRUE(world.Params.GreenOn);
}

TEST_F(ControlModelTest, OnlyRealChangesNotify) {
    // These four calls repeat the value the control already has, so no handler may run and the
    // list of changes stays empty.
    model->UserSetText("eGreenAdd", "10,0");
    model->UserSetChecked("cbBg", true);
    model->UserSetPosition("tbScale", 50);
    model->UserChooseItem("cbWidth", 0);
    EXPECT_TRUE(changed.empty());

    // ChooseItem moves only the shown item. The mask stays at 511 and the inflow text at 10,0,
    // whereas the same choice made by the user would resize the field and rescale the inflow.
    model->ChooseItem("cbWidth", 1);  // from code: nothing runs
    EXPECT_EQ(model->ChosenItem("cbWidth"), "256");
    EXPECT_EQ(world.Params.FieldMask, 511);
    EXPECT_EQ(C("eGreenAdd").Text, "10,0");
}

TEST_F(ControlModelTest, OnlyTheParameterReadsEmptyTheGrid) {
    // The green placed here is the marker for the whole test: as long as its cell is occupied,
    // nothing has emptied the Grid.
    model->MouseDown(MouseButton::Right, 40, 50);
    model->MouseUp();
    ASSERT_NE(world.Grid(kKindGreen, 40, 50), kNoCreature);

    model->UserChooseItem("cbWidth", 0);  // the item already shown
    model->UserSetText("eMutationValue", "0,5");
    model->UserSetText("eFFDiscount", "0,5");
    model->UserSetText("eKG", "0,5");
    model->UserSetText("eRandomSeed", "5");
    EXPECT_NE(world.Grid(kKindGreen, 40, 50), kNoCreature);
    EXPECT_EQ(world.Params.MutationValue, 0.5f);
    EXPECT_EQ(world.Params.FFDiscount, 0.5f);
    EXPECT_EQ(world.Params.KG, 0.5f);

    // Choosing another number of memory steps does go through the parameter read, so the marker
    // disappears.
    model->UserChooseItem("cbMemSteps", model->FindItem("cbMemSteps", "4"));
    EXPECT_EQ(world.Grid(kKindGreen, 40, 50), kNoCreature);
    EXPECT_EQ(world.Params.MemSteps, 4);
}

TEST_F(ControlModelTest, AFieldSizeChoiceRescalesTheInflowsOnce) {
    model->UserChooseItem("cbWidth", model->FindItem("cbWidth", "256"));
    EXPECT_EQ(world.Params.FieldMask, 255);
    // The inflows follow the field's area. Halving the side divides them by four, so 10 becomes
    // 2.5 and 1 becomes 0.25; a second rescale would show as 0.625.
    EXPECT_EQ(C("eGreenAdd").Text, "2,500");
    EXPECT_EQ(C("eRedAdd").Text, "0,250");
    EXPECT_EQ(world.Params.GreenAdd, 2.5f);
    EXPECT_EQ(world.WanderX, 127);
    EXPECT_EQ(world.Field.Width(), 256);
    EXPECT_TRUE(model->MessagesShown.empty());

    model->UserChooseItem("cbWidth", model->FindItem("cbWidth", "32"));
    EXPECT_EQ(C("eGreenAdd").Text, "0,039");
    // From 256 to 32 the area shrinks 64 times, and 2.5 / 64 = 0.0390625. The edit shows three
    // decimals while the setting keeps the full value, until the next read takes 0.039 from the
    // text.
    EXPECT_EQ(world.Params.GreenAdd, 0.0390625f);
    model->UserSetText("eGreenChild", "0,3");  // the next read takes the shown text
    EXPECT_EQ(world.Params.GreenAdd, 0.039f);
}

TEST_F(ControlModelTest, AConversionErrorStopsTheReadAtItsField) {
    model->UserSetText("eRedFuelLoss", "");
    EXPECT_EQ(model->MessagesShown,
              std::vector<std::string>{"'' is not a valid floating point value"});
    // The read starts over and stops again at the blank eRedFuelLoss, hence the second message.
    // GreenFuelInit comes earlier in the read, so it has already taken 700.
    model->UserSetText("eGreenFuelInit", "700,0");
    EXPECT_EQ(model->MessagesShown.size(), 2u);
    EXPECT_EQ(world.Params.GreenFuelInit, 700.0f);
    EXPECT_EQ(C("laCalc2").Text, "454,5");  // the failed reads left the labels alone

    // With the blank filled, the read runs to its end, adds no message and recalculates the
    // labels.
    model->UserSetText("eRedFuelLoss", "3,0");
    EXPECT_EQ(model->MessagesShown.size(), 2u);
    EXPECT_EQ(world.Params.RedFuelLoss, 3.0f);
    EXPECT_EQ(C("laCalc1").Text, "55,6");

    model->UserSetText("eKB", "x");
    EXPECT_EQ(model->MessagesShown.back(), "'x' is not a valid floating point value");
    EXPECT_EQ(world.Params.KB, 0.7f);
    std::vector<std::string> shown;
    model->MessageHook = [&](const std::string& m) { shown.push_back(m); };
    // eKB still holds its bad text, yet only the message for eMaxAge appears.
    model->UserSetText("eMaxAge", "1,5");
    EXPECT_EQ(shown, std::vector<std::string>{"'1,5' is not a valid integer value"});
}

TEST_F(ControlModelTest, HelpLiesOverTheField) {
    EXPECT_FALSE(C("Memo1").Visible);
    // The help text is present from the start; the box only shows or hides it.
    EXPECT_NE(C("Memo1").Text.find("AMBREL-2"), std::string::npos);
    model->UserSetChecked("cbHelp", true);
    EXPECT_TRUE(C("Memo1").Visible);
    model->UserSetChecked("cbHelp", false);
    EXPECT_FALSE(C("Memo1").Visible);
}

TEST_F(ControlModelTest, ImageScaleBlackensTheViewSquareOf511) {
    ViewsOf(world).FieldView.Fill(0x123456);
    model->UserSetChecked("cbImageScale", true);
    EXPECT_EQ(ViewsOf(world).FieldView.At(0, 0), 0u);
    // The blackened square covers 0 to 510 both ways, so column 511 and row 511 keep the old
    // colour.
    EXPECT_EQ(ViewsOf(world).FieldView.At(510, 510), 0u);
    EXPECT_EQ(ViewsOf(world).FieldView.At(511, 100), 0x123456u);
    EXPECT_EQ(ViewsOf(world).FieldView.At(100, 511), 0x123456u);
}

TEST_F(ControlModelTest, PathBlackensTheRebuiltField) {
    world.Field.Fill(0x00FFFFFF);
    model->UserSetChecked("cbBg", false);  // a rebuild from black
    EXPECT_EQ(world.Field.At(3, 3), 0u);
    // The first rebuild left the field black, so it is painted white again to make the second one
    // visible.
    world.Field.Fill(0x00FFFFFF);
    model->UserSetChecked("cbPath", true);
    EXPECT_EQ(world.Field.At(3, 3), 0u);
}

// A point in the window, the field side and scaling in force, and the cell where the creature must
// appear.
struct MappingRow {
    const char* side;
    bool imageScale;
    int x, y;
    int cellX, cellY;
};

class MouseMapping : public ControlFixture, public ::testing::WithParamInterface<MappingRow> {};

TEST_P(MouseMapping, PlacesAtTheMappedCell) {
    const MappingRow& r = GetParam();
    model->UserChooseItem("cbWidth", model->FindItem("cbWidth", r.side));
    model->UserSetChecked("cbImageScale", r.imageScale);
    model->MouseDown(MouseButton::Left, r.x, r.y);
    model->MouseUp();
    // This has to stop the test on failure, because the next line follows the head of the blue
    // list and needs a creature there.
    ASSERT_EQ(world.BlueCount, 1);
    const Creature& c = world[world.KindStats[kKindBlue].Head];
    EXPECT_EQ(c.CellX, r.cellX);
    EXPECT_EQ(c.CellY, r.cellY);
}

// Unscaled points wrap at the field side: 300 on a side of 64 is 300 - 4 * 64 = 44. Scaled points
// shrink with the picture: 300 * 64 / 512 = 37.5, cut to 37, and 511 becomes 63. At 512 both ways
// give the same cell.
INSTANTIATE_TEST_SUITE_P(Cells, MouseMapping,
                         ::testing::Values(MappingRow{"64", false, 300, 300, 44, 44},
                                           MappingRow{"64", true, 300, 300, 37, 37},
                                           MappingRow{"64", true, 511, 1, 63, 0},
                                           MappingRow{"512", false, 511, 1, 511, 1},
                                           MappingRow{"512", true, 257, 3, 257, 3}));

TEST_F(ControlModelTest, OnlyPointsFrom1To511Place) {
    // Points just outside the range on each axis are ignored: 0 and 512 are already out, while 1
    // and 511 are the last ones accepted.
    for (auto [x, y] : {std::pair{0, 5}, {5, 0}, {512, 5}, {5, 512}, {-1, 5}}) {
        model->MouseDown(MouseButton::Left, x, y);
        model->MouseUp();
    }
    EXPECT_EQ(world.LiveCount, 0);
    model->MouseDown(MouseButton::Left, 1, 511);
    model->MouseUp();
    EXPECT_EQ(world.BlueCount, 1);
}

TEST_F(ControlModelTest, DraggingPlacesOneCreaturePerMoveWithTheHeldButton) {
    model->MouseDown(MouseButton::Left, 10, 10);
    model->MouseMove(11, 10);
    model->MouseMove(30, 10);  // nothing between two events
    model->MouseUp();
    model->MouseMove(40, 40);
    // One for the press and one for each of the two moves. The cells between 11 and 30 stay empty,
    // and the move after MouseUp adds nothing.
    EXPECT_EQ(world.BlueCount, 3);
    ForEachCreature(world, kKindBlue, [&](CreatureId id) {
        const uint32_t color = world[id].Color;
        // A hand-placed blue has no red, 100 to 249 in the low byte and 50 to 199 in the middle
        // one.
        EXPECT_EQ(color >> 16, 0u);
        EXPECT_GE(color & 0xFF, 100u);
        EXPECT_LE(color & 0xFF, 249u);
        EXPECT_GE((color >> 8) & 0xFF, 50u);
        EXPECT_LE((color >> 8) & 0xFF, 199u);
    });

    model->MouseDown(MouseButton::Right, 10, 20);
    model->MouseMove(10, 21);
    model->MouseUp();
    EXPECT_EQ(world.LiveCount - world.BlueCount, 2);

    model->MouseDown(MouseButton::Middle, 10, 30);
    model->MouseMove(10, 31);
    model->MouseUp();
    // The middle button places nothing, so the total stays at 3 blues and 2 greens.
    EXPECT_EQ(world.LiveCount, 5);
}

TEST_F(ControlModelTest, AResetForgetsTheHeldButton) {
    model->MouseDown(MouseButton::Left, 10, 10);
    model->UserClick("bReset");
    // No MouseUp came before the reset. If the button were still held, this move would put a
    // creature into the emptied world.
    model->MouseMove(12, 12);
    EXPECT_EQ(world.LiveCount, 0);
}

// Both write their pictures through Qt.
#if AMBREL_WITH_QT
TEST_F(ControlModelTest, TheOpenDialogLoadsTheChosenPicture) {
    const std::string path = folder.Path() + "/green.bmp";
    Picture picture(600, 520, 0x0000FF00);
    std::string error;
    ASSERT_TRUE(QtImageWriter().Write(path, picture, error)) << error;

    // A hook returning false stands for a cancelled dialog, and the background must stay as it
    // was.
    model->ChooseBackgroundHook = [](std::string&) { return false; };
    model->UserClick("bOpenBg");
    EXPECT_EQ(world.Bg.At(5, 5), 0u);

    model->ChooseBackgroundHook = [&](std::string& chosen) {
        chosen = path;
        return true;
    };
    model->UserClick("bOpenBg");
    // The picture is larger than the field and keeps its full width. The field shows it at once
    // because cbBg is ticked by default.
    EXPECT_EQ(world.Bg.Width(), 600);
    EXPECT_EQ(world.Bg.At(5, 5), 0x0000FF00u);
    EXPECT_EQ(world.Field.At(5, 5), 0x0000FF00u);
}

TEST_F(ControlModelTest, AGrowingFieldPadsASmallPictureWithBlack) {
    model->UserChooseItem("cbWidth", model->FindItem("cbWidth", "64"));
    const std::string path = folder.Path() + "/small.bmp";
    std::string error;
    ASSERT_TRUE(QtImageWriter().Write(path, Picture(100, 80, 0x00204060), error)) << error;
    model->OpenBackground(path);
    // A picture larger than the 64-cell field is not cut, so its size is still 100 by 80 before
    // the field grows.
    ASSERT_EQ(world.Bg.Width(), 100);

    model->UserChooseItem("cbWidth", model->FindItem("cbWidth", "512"));

    EXPECT_EQ(world.Bg.Width(), 512);
    EXPECT_EQ(world.Bg.Height(), 512);
    // The last pixel of the old picture stays in place, and the first column and row beyond it are
    // black.
    EXPECT_EQ(world.Bg.At(99, 79), 0x00204060u);
    EXPECT_EQ(world.Bg.At(100, 5), 0u);
    EXPECT_EQ(world.Bg.At(5, 80), 0u);
}
#endif

TEST_F(ControlModelTest, TheWindowHearsOfEveryVisibleChange) {
    model->UserSetChecked("cbDNA", false);
    // cbMemSteps is reported twice, in line with its two visible changes: the item drops to 0 and
    // the control is disabled.
    EXPECT_EQ(changed, (std::vector<std::string>{"cbDNA", "cbMemOn", "cbMemSteps", "cbMemSteps"}));
    changed.clear();
    model->UserSetPosition("tbScale", 100);
    // Only the first entry has a fixed place; the label may come anywhere after it, so it is
    // searched for.
    EXPECT_EQ(changed.front(), "tbScale");
    EXPECT_NE(std::find(changed.begin(), changed.end(), "lScaleV"), changed.end());
    EXPECT_EQ(C("lScaleV").Text, "*1");
}

TEST_F(ControlModelTest, GeneButtons) {
    const auto gene = std::filesystem::path(folder.Path()) / "Ambrel2.dna";
    model->UserClick("bBestSave");  // no best creature: nothing written
    EXPECT_FALSE(std::filesystem::exists(gene));

    model->MouseDown(MouseButton::Left, 10, 10);
    model->MouseUp();
    // The gene file appears after one frame with a blue in the world, with no further click on
    // bBestSave.
    RunFrames(1);
    ASSERT_TRUE(std::filesystem::exists(gene));
    EXPECT_EQ(C("laGenVersion").Text, "1");

    // Clearing resets the version and the label but leaves the file, which is why bBestLoad can
    // bring version 1 back.
    model->UserClick("bBestClear");
    EXPECT_EQ(C("laGenVersion").Text, "0");
    EXPECT_EQ(C("laFF").Text, "0");
    model->UserClick("bBestLoad");
    EXPECT_EQ(world.GenVersion, 1);
    EXPECT_EQ(C("laGenVersion").Text, "1");
}

TEST_F(ControlModelTest, AClickOnTheGraphClearsItsHistory) {
    RunFrames(3);
    ASSERT_EQ(world.StatX, 3);
    EXPECT_TRUE(model->UserClick("pbStat"));
    // The cleared history starts again at 1, not at 0.
    EXPECT_EQ(world.StatX, 1);
}

TEST_F(ControlModelTest, UnknownOrDisabledControlsRefuseTheUser) {
    // Refusals come from a name that does not exist, a call that does not fit the kind of control,
    // an item index that is not accepted, a label that cannot be clicked and, last, a disabled
    // button.
    EXPECT_FALSE(model->UserSetText("eNoSuchEdit", "1"));
    EXPECT_FALSE(model->UserSetText("cbBg", "1"));
    EXPECT_FALSE(model->UserSetChecked("eKG", true));
    EXPECT_FALSE(model->UserChooseItem("cbWidth", 5));
    EXPECT_FALSE(model->UserClick("laFF"));
    model->SetEnabled("bOpenBg", false);
    EXPECT_FALSE(model->UserClick("bOpenBg"));
}

}  // namespace
}  // namespace ambrel::testing
