/*
 * Checks how parameter texts become numbers in the world's Settings, and what such a read changes
 * besides: the derived inflows, the lifetime labels, the creatures' cells and the grid. Each
 * fixture test starts with a fresh World and a full set of valid texts, and changes the ones it is
 * about before a read. The outcome carries an error message, labels or rewritten inflow texts; the
 * fixture puts the rewritten texts back, so a later read starts from the rounded figures. The last
 * tests use the smaller reads, which take only their own texts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/NumberText.h"
#include "heredity/Creation.h"
#include "world/SettingsRead.h"

namespace ambrel {
namespace {

// The texts are keyed by pointer to member, for float and integer fields alike. The expected
// numbers in the tests below are worked out from these values, so a change here moves them too.
ParameterTexts DefaultTexts() {
    ParameterTexts t;
    t[&Settings::GreenFuelInit] = "500,0";
    t[&Settings::GreenFuelLoss] = "0,1";
    t[&Settings::GreenAdd] = "10,0";
    t[&Settings::GreenChild] = "0,2";
    t[&Settings::RedFuelInit] = "500,0";
    t[&Settings::RedFuelLoss] = "5,0";
    t[&Settings::RedChild] = "0,9";
    t[&Settings::RedAdd] = "1,0";
    t[&Settings::StepPrice] = "5,0";
    t[&Settings::BrainPrice] = "1,0";
    t[&Settings::MaxAge] = "10000";
    t[&Settings::MutationValue] = "0,02";
    t[&Settings::MemSteps] = "1";
    // The text is the side of the field, while the stored value is the side less one: "512" is
    // kept as 511.
    t[&Settings::FieldMask] = "512";
    return t;
}

bool GridEmpty(World& world) {
    return std::all_of(world.GridData.begin(), world.GridData.end(),
                       [](CreatureId id) { return id == kNoCreature; });
}

class SettingsReadTest : public ::testing::Test {
  protected:
    World world;
    ParameterTexts texts = DefaultTexts();

    // What the window does with a write-back: show the texts, reading nothing.
    void WriteBack(const ReadOutcome& out) {
        // An absent text means that the field keeps what it shows, so only the present ones are
        // copied.
        if (out.GreenAddText) texts[&Settings::GreenAdd] = *out.GreenAddText;
        if (out.RedAddText) texts[&Settings::RedAdd] = *out.RedAddText;
    }
    // The write-back comes after the read, so the first read uses the old inflow texts and the
    // next one the rescaled texts.
    ReadOutcome ChangeSide(const char* side) {
        texts[&Settings::FieldMask] = side;
        const ReadOutcome out = ReadParameters(world, texts);
        WriteBack(out);
        return out;
    }
};

TEST_F(SettingsReadTest, DefaultsGiveTheLifetimesAndInflows) {
    const ReadOutcome out = ReadParameters(world, texts);
    EXPECT_FALSE(out.Message);
    // The three costs add up to 5 + 1 + 5 = 11, and 500 / 11 = 45.45 is shown with one decimal as
    // 45,5.
    EXPECT_EQ(out.Calc1, "45,5");
    EXPECT_EQ(out.Calc2, "454,5");
    // The side is still 512, so nothing was rescaled and no inflow text has to be rewritten.
    EXPECT_FALSE(out.GreenAddText);
    EXPECT_FALSE(out.RedAddText);
    EXPECT_EQ(world.Params.GreenInflow, 25000.0f);
    // 5000 / 11 and 500 / 11 together make 5500 / 11 = 500.
    EXPECT_EQ(world.Params.TotalInflow, 500.0f);
    EXPECT_EQ(world.Params.FieldMask, 511);
}

TEST_F(SettingsReadTest, EveryFieldTakesItsOwnText) {
    // The numbers all differ, so two fields that swapped their texts would show.
    const std::pair<float Settings::*, const char*> floats[] = {
        {&Settings::GreenFuelInit, "1"}, {&Settings::GreenFuelLoss, "2"},
        {&Settings::GreenAdd, "3"},      {&Settings::GreenChild, "4"},
        {&Settings::RedFuelInit, "5"},   {&Settings::RedFuelLoss, "6"},
        {&Settings::RedChild, "7"},      {&Settings::RedAdd, "8"},
        {&Settings::StepPrice, "9"},     {&Settings::BrainPrice, "10"},
        {&Settings::MutationValue, "12"}};
    for (const auto& [member, text] : floats) texts[member] = text;
    texts[&Settings::MaxAge] = "11";
    texts[&Settings::MemSteps] = "256";
    // The side must stay at 512 here, or the two inflows would be rescaled and not match their
    // texts.
    texts[&Settings::FieldMask] = "512";
    ASSERT_FALSE(ReadParameters(world, texts).Message);
    const Settings& s = world.Params;
    EXPECT_EQ(s.GreenFuelInit, 1.0f);
    EXPECT_EQ(s.GreenFuelLoss, 2.0f);
    EXPECT_EQ(s.GreenAdd, 3.0f);
    EXPECT_EQ(s.GreenChild, 4.0f);
    EXPECT_EQ(s.RedFuelInit, 5.0f);
    EXPECT_EQ(s.RedFuelLoss, 6.0f);
    EXPECT_EQ(s.RedChild, 7.0f);
    EXPECT_EQ(s.RedAdd, 8.0f);
    EXPECT_EQ(s.StepPrice, 9.0f);
    EXPECT_EQ(s.BrainPrice, 10.0f);
    EXPECT_EQ(s.MaxAge, 11);
    EXPECT_EQ(s.MutationValue, 12.0f);
    EXPECT_EQ(s.MemSteps, 256);
}

TEST_F(SettingsReadTest, HalvingAndRestoringTheSideRescalesInflows) {
    ReadOutcome out = ChangeSide("256");
    EXPECT_EQ(world.Params.FieldMask, 255);
    // The inflow follows the area: half the side is a quarter of the cells, so 10 becomes 2.5 and
    // 1 becomes 0.25.
    EXPECT_EQ(world.Params.GreenAdd, 2.5f);
    EXPECT_EQ(world.Params.RedAdd, 0.25f);
    EXPECT_EQ(out.GreenAddText, "2,500");
    EXPECT_EQ(out.RedAddText, "0,250");

    // Starts from the texts written back, and 2.5 * 4 gives exactly 10 because three decimals were
    // enough to hold it.
    out = ChangeSide("512");
    EXPECT_EQ(world.Params.GreenAdd, 10.0f);
    EXPECT_EQ(world.Params.RedAdd, 1.0f);
    EXPECT_EQ(out.GreenAddText, "10,000");
    EXPECT_EQ(out.RedAddText, "1,000");
}

TEST_F(SettingsReadTest, QuarterSideWritesHalvesRoundedUp) {
    const ReadOutcome out = ChangeSide("128");
    EXPECT_EQ(world.Params.RedAdd, 0.0625f);
    EXPECT_EQ(out.GreenAddText, "0,625");
    // 1 / 16 = 0.0625 lies midway between two texts of three decimals and goes up to 0,063;
    // rounding halves to the even digit would give 0,062.
    EXPECT_EQ(out.RedAddText, "0,063");
}

TEST_F(SettingsReadTest, ShrinkingTo32KeepsTheExactRateUntilTheNextRead) {
    const ReadOutcome out = ChangeSide("32");
    // The area shrinks by 16 * 16 = 256, and 10 / 256 = 0.0390625. The world keeps that value
    // while the text has only 0,039, which the next read then takes over.
    EXPECT_EQ(world.Params.GreenAdd, 0.0390625f);
    EXPECT_EQ(out.GreenAddText, "0,039");
    EXPECT_EQ(out.RedAddText, "0,004");

    ASSERT_FALSE(ReadParameters(world, texts).Message);  // the texts now hold the write-back
    EXPECT_EQ(world.Params.GreenAdd, 0.039f);
    EXPECT_EQ(world.Params.RedAdd, 0.004f);
}

TEST_F(SettingsReadTest, SideChangeEmptiesTheWholeGridAndRescalesCellsOnly) {
    const CreatureId green = CreateCreature(world, 511, 3, kKindGreen, true);
    const CreatureId blue = CreateCreature(world, 101, 255, kKindBlue, true);
    // A fraction that no cell number can equal, to show that the position is left alone when the
    // cell changes.
    world[blue].X = 101.75f;
    // A stray entry that belongs to neither creature; clearing only their cells, or only the new
    // 256 square, would leave it.
    world.Grid(1, 500, 500) = 9;  // outside any smaller square too

    ChangeSide("256");

    EXPECT_TRUE(GridEmpty(world));
    // Cells scale in whole numbers: 511 * 256 / 512 = 255.5, cut to 255, and in the same way 3
    // becomes 1. Dividing first would give 256 / 512 = 0 and send every creature to cell 0.
    EXPECT_EQ(world[green].CellX, 255);
    EXPECT_EQ(world[green].CellY, 1);
    EXPECT_EQ(world[blue].CellX, 50);
    EXPECT_EQ(world[blue].CellY, 127);
    EXPECT_EQ(world[blue].X, 101.75f);

    ChangeSide("512");  // multiply first: 255 * 512 / 256
    // The cut halves do not come back: 511 went to 255 and returns as 510, and 255 went to 127 and
    // returns as 254.
    EXPECT_EQ(world[green].CellX, 510);
    EXPECT_EQ(world[blue].CellY, 254);
}

TEST_F(SettingsReadTest, ReadWithoutSizeChangeEmptiesTheGridButKeepsCells) {
    const CreatureId id = CreateCreature(world, 17, 33, kKindBlue, true);
    ASSERT_EQ(world.Grid(1, 17, 33), id);
    ReadParameters(world, texts);
    // The creature keeps its cell but is no longer entered in the grid, even though the side did
    // not change.
    EXPECT_TRUE(GridEmpty(world));
    EXPECT_EQ(world[id].CellX, 17);
    EXPECT_EQ(world[id].CellY, 33);
}

TEST_F(SettingsReadTest, FailureKeepsEarlierFieldsAndSkipsTheRest) {
    // A good read first, so that the derived inflow and the fields that must survive the failure
    // have known values.
    ReadParameters(world, texts);
    // A mark to show that a failed read does not reach the emptying of the grid.
    world.Grid(0, 1, 1) = 5;
    texts[&Settings::GreenFuelInit] = "100";
    texts[&Settings::GreenFuelLoss] = "0,5";
    texts[&Settings::GreenAdd] = "4";
    texts[&Settings::GreenChild] = "0,3";
    texts[&Settings::RedFuelInit] = "200";
    // An empty text is an error, not a zero. The five fields read before it are stored, and the
    // valid texts for the later ones must be ignored.
    texts[&Settings::RedFuelLoss] = "";
    texts[&Settings::RedChild] = "0,1";
    texts[&Settings::MaxAge] = "77";
    texts[&Settings::FieldMask] = "256";

    const ReadOutcome out = ReadParameters(world, texts);

    EXPECT_EQ(out.Message, "'' is not a valid floating point value");
    // A reference to the live settings, so the same name shows the result of the retry further
    // down.
    const Settings& s = world.Params;
    EXPECT_EQ(s.GreenFuelInit, 100.0f);
    EXPECT_EQ(s.GreenFuelLoss, 0.5f);
    EXPECT_EQ(s.GreenAdd, 4.0f);
    EXPECT_EQ(s.GreenChild, 0.3f);
    EXPECT_EQ(s.RedFuelInit, 200.0f);
    EXPECT_EQ(s.RedFuelLoss, 5.0f);
    EXPECT_EQ(s.RedChild, 0.9f);
    EXPECT_EQ(s.MaxAge, 10000);
    EXPECT_EQ(s.FieldMask, 511);
    EXPECT_EQ(s.GreenInflow, 25000.0f);  // derived values untouched
    EXPECT_FALSE(out.Calc1);
    EXPECT_FALSE(out.GreenAddText);
    EXPECT_EQ(world.Grid(0, 1, 1), 5u);

    texts[&Settings::RedFuelLoss] = "5";
    const ReadOutcome retry = ReadParameters(world, texts);
    EXPECT_FALSE(retry.Message);
    EXPECT_EQ(s.RedChild, 0.1f);
    EXPECT_EQ(s.MaxAge, 77);
    EXPECT_EQ(s.FieldMask, 255);
    // The retry also applies the waiting side of 256, which cuts the inflow of 4 to a quarter.
    EXPECT_EQ(s.GreenAdd, 1.0f);
    EXPECT_EQ(world.Grid(0, 1, 1), kNoCreature);
}

// The animals' breeding chance is read before their inflow, unlike the
// record's order: a failure at one shows which fields the read had reached.
TEST_F(SettingsReadTest, AnimalsBreedingIsReadBeforeTheirInflow) {
    texts[&Settings::RedChild] = "x";
    texts[&Settings::RedAdd] = "2";
    texts[&Settings::RedFuelLoss] = "4";
    EXPECT_TRUE(ReadParameters(world, texts).Message);
    EXPECT_EQ(world.Params.RedFuelLoss, 4.0f);
    // No read has succeeded on this world, so 1.0 here and 5.0 below are the values a new World
    // holds, not values taken from the texts.
    EXPECT_EQ(world.Params.RedAdd, 1.0f);

    texts[&Settings::RedChild] = "0,5";
    texts[&Settings::RedAdd] = "y";
    texts[&Settings::StepPrice] = "7";
    EXPECT_TRUE(ReadParameters(world, texts).Message);
    EXPECT_EQ(world.Params.RedChild, 0.5f);
    EXPECT_EQ(world.Params.StepPrice, 5.0f);
}

TEST_F(SettingsReadTest, IntegerFieldsReportTheIntegerMessage) {
    struct Case {
        int32_t Settings::*field;
        const char* text;
    };
    const Case cases[] = {
        {&Settings::MaxAge, "10,5"},    {&Settings::MemSteps, "x"}, {&Settings::FieldMask, ""},
        {&Settings::FieldMask, "1024"},  // no such item: would leave the 512 Grid
        {&Settings::FieldMask, "0"},
    };
    for (const Case& c : cases) {
        // Fresh texts for each case, so exactly one field is bad and the message can only come
        // from it.
        ParameterTexts t = DefaultTexts();
        t[c.field] = c.text;
        const ReadOutcome out = ReadParameters(world, t);
        // "1024" and "0" are whole numbers, yet they are refused with the same message as a text
        // that is no number.
        EXPECT_EQ(out.Message, NotIntMessage(c.text)) << c.text;
        EXPECT_EQ(world.Params.FieldMask, 511) << c.text;
    }
}

TEST_F(SettingsReadTest, ZeroLossesGiveZeroLabelsAndLines) {
    texts[&Settings::RedFuelLoss] = "0";
    texts[&Settings::BrainPrice] = "0";
    texts[&Settings::StepPrice] = "0";
    ReadOutcome out = ReadParameters(world, texts);
    EXPECT_EQ(out.Calc1, "0");
    EXPECT_EQ(out.Calc2, "0");
    EXPECT_EQ(world.Params.TotalInflow, 0.0f);

    texts = DefaultTexts();
    texts[&Settings::RedFuelLoss] = "2";
    // It is the sum that must not be divided by: 2 - 2 + 0 = 0 gives a zero label although two of
    // the prices are not zero.
    texts[&Settings::BrainPrice] = "-2";
    texts[&Settings::StepPrice] = "0";
    out = ReadParameters(world, texts);
    EXPECT_EQ(out.Calc1, "0");

    texts = DefaultTexts();
    // Without this inflow the second label falls to 0, while the first, which does not depend on
    // it, stays. The total keeps only its 5000 / 11.
    texts[&Settings::RedAdd] = "0";
    out = ReadParameters(world, texts);
    EXPECT_EQ(out.Calc1, "45,5");
    EXPECT_EQ(out.Calc2, "0");
    EXPECT_EQ(world.Params.TotalInflow, float(5000.0 / 11));

    texts = DefaultTexts();
    texts[&Settings::GreenFuelLoss] = "0";
    // A zero loss gives an inflow of 0 instead of a division by zero.
    ReadParameters(world, texts);
    EXPECT_EQ(world.Params.GreenInflow, 0.0f);
}

TEST_F(SettingsReadTest, MemoryStepsTakeTheChosenItem) {
    // The item's own text is the number of steps, not its place in the list.
    for (const auto& [item, steps] : {std::pair{"256", 256}, {"0", 0}, {"16", 16}}) {
        texts[&Settings::MemSteps] = item;
        ReadParameters(world, texts);
        EXPECT_EQ(world.Params.MemSteps, steps);
    }
}

// Passes a map with a single entry, so the read has to manage without the texts of other fields.
// An empty result means success; otherwise it holds the message.
std::optional<std::string> ReadOne(World& world, ParameterRead read, float Settings::*member,
                                   const char* text) {
    ParameterTexts texts;
    texts[member] = text;
    return ReadParameterGroup(world, read, texts);
}

TEST(SingleReadTest, StoreOnSuccessAndKeepOnFailure) {
    World world;
    EXPECT_FALSE(ReadMutationValue(world, "0,5"));
    EXPECT_EQ(world.Params.MutationValue, 0.5f);
    EXPECT_EQ(ReadMutationValue(world, "-"), "'-' is not a valid floating point value");
    EXPECT_EQ(world.Params.MutationValue, 0.5f);

    // A decimal point is accepted as well as the comma, but a text with two commas is refused.
    EXPECT_FALSE(ReadOne(world, ParameterRead::FFDiscount, &Settings::FFDiscount, "0.99"));
    EXPECT_EQ(world.Params.FFDiscount, 0.99f);
    EXPECT_TRUE(ReadOne(world, ParameterRead::FFDiscount, &Settings::FFDiscount, "1,2,3"));
    EXPECT_EQ(world.Params.FFDiscount, 0.99f);
    EXPECT_EQ(world.Params.MutationValue, 0.5f);  // one field per single read
}

TEST(SingleReadTest, BackgroundFactorsReadGreenThenBlue) {
    World world;
    auto read = [&](const char* kg, const char* kb) {
        ParameterTexts texts;
        texts[&Settings::KG] = kg;
        texts[&Settings::KB] = kb;
        return ReadParameterGroup(world, ParameterRead::BackgroundFactors, texts);
    };
    EXPECT_FALSE(read("0,02", "0,5"));
    EXPECT_EQ(world.Params.KG, 0.02f);
    EXPECT_EQ(world.Params.KB, 0.5f);

    EXPECT_EQ(read("x", "0,1"), "'x' is not a valid floating point value");
    EXPECT_EQ(world.Params.KG, 0.02f);
    EXPECT_EQ(world.Params.KB, 0.5f);

    // The first factor is stored before the second is converted, and the failure does not take it
    // back.
    EXPECT_EQ(read("3", "y"), "'y' is not a valid floating point value");
    EXPECT_EQ(world.Params.KG, 3.0f);
    EXPECT_EQ(world.Params.KB, 0.5f);
}

}  // namespace
}  // namespace ambrel
