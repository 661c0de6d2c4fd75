#include <gtest/gtest.h>

#include <string>

#include "control/ControlFixture.h"
#include "display/Views.h"

namespace ambrel::testing {
namespace {

using EngineReportsTest = ControlFixture;

// Each readout reaches its own label, written out here rather than taken
// from the model's mapping, so a crossed pair fails.
TEST_F(EngineReportsTest, EachReadoutSetsItsOwnLabel) {
    const struct {
        Readout readout;
        const char* label;
    } pairs[] = {
        {Readout::Fitness, "laFF"},
        {Readout::Iteration, "laIteration"},
        {Readout::BlueCount, "laBCount"},
        {Readout::TotalCount, "laTotalCount"},
        {Readout::BestId, "laBestId"},
        {Readout::BestAge, "laBestAge"},
        {Readout::BestFuel, "laBestFuel"},
        {Readout::BestGeneration, "laBestGeneration"},
        {Readout::GeneVersion, "laGenVersion"},
        {Readout::VerticalScale, "lScaleV"},
        {Readout::TimeScale, "lScaleH"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.label);
        const std::string text = std::string("<") + p.label + ">";
        changed.clear();
        model->Show(p.readout, text);
        EXPECT_EQ(C(p.label).Text, text);
        EXPECT_EQ(model->Labels.at(p.label), text);
        EXPECT_EQ(changed, std::vector<std::string>{p.label});
    }
    for (const auto& p : pairs)
        EXPECT_EQ(C(p.label).Text, std::string("<") + p.label + ">") << "overwritten later";
}

// A repeated text changes nothing and says nothing, also once a label has
// been shown before; a world load in between leaves the label reachable.
TEST_F(EngineReportsTest, ARepeatedTextChangesNothing) {
    model->Show(Readout::BestAge, "7");
    changed.clear();
    model->Show(Readout::BestAge, "7");
    EXPECT_TRUE(changed.empty());
    model->Show(Readout::BestAge, "8");
    EXPECT_EQ(changed, std::vector<std::string>{"laBestAge"});

    const std::string path = folder.Path() + "/labels.world";
    ASSERT_TRUE(model->SaveWorld(path, false));
    model->Show(Readout::BestAge, "9");
    ASSERT_TRUE(model->LoadWorld(path));
    EXPECT_EQ(C("laBestAge").Text, "8");
    changed.clear();
    model->Show(Readout::BestAge, "10");
    EXPECT_EQ(C("laBestAge").Text, "10");
    EXPECT_EQ(model->Labels.at("laBestAge"), "10");
    EXPECT_EQ(changed, std::vector<std::string>{"laBestAge"});
}

// The graph reads the scale positions from the engine's own state, which
// must follow the trackbars however they move: by the user, by code, or by
// loading a world.
TEST_F(EngineReportsTest, TheEngineSeesEveryTrackbarPosition) {
    const Views& views = ViewsOf(world);
    EXPECT_EQ(views.ScalePosition, C("tbScale").Position);
    EXPECT_EQ(views.TimeScalePosition, C("tbTimeScale").Position);

    ASSERT_TRUE(model->UserSetPosition("tbScale", 30));
    model->SetPosition("tbTimeScale", 77);
    EXPECT_EQ(views.ScalePosition, 30);
    EXPECT_EQ(views.TimeScalePosition, 77);
    EXPECT_EQ(C("lScaleH").Text, "*456");  // 0.77^3 x 1000

    const std::string path = folder.Path() + "/scales.world";
    ASSERT_TRUE(model->SaveWorld(path, false));
    model->SetPosition("tbScale", 90);
    model->SetPosition("tbTimeScale", 3);
    ASSERT_EQ(views.TimeScalePosition, 3);
    ASSERT_TRUE(model->LoadWorld(path));
    EXPECT_EQ(views.ScalePosition, 30);
    EXPECT_EQ(views.TimeScalePosition, 77);
}

// The automatic scale wishes for any position; the trackbar keeps it in its
// range, and only a real move redraws.
TEST_F(EngineReportsTest, AScaleWishMovesTheTrackbarWithinItsRange) {
    const struct {
        Scale scale;
        int wish;
        const char* trackbar;
        int position;
    } cases[] = {
        {Scale::Time, 1000000, "tbTimeScale", 200}, {Scale::Time, -1000000, "tbTimeScale", 1},
        {Scale::Vertical, 101, "tbScale", 100},     {Scale::Vertical, 0, "tbScale", 1},
        {Scale::Vertical, 64, "tbScale", 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wish);
        model->ScaleWanted(world, c.scale, c.wish);
        EXPECT_EQ(C(c.trackbar).Position, c.position);
    }
    EXPECT_EQ(world.FrameSkip, 0);
    EXPECT_EQ(C("lScaleV").Text, "*47");  // 36^3 / 1000 + 1

    Picture& graph = ViewsOf(world).GraphView;
    graph.At(3, 3) = 0x00ABCDEF;
    model->ScaleWanted(world, Scale::Vertical, 64);
    EXPECT_EQ(graph.At(3, 3), 0x00ABCDEFu) << "no move, no redraw";
    model->ScaleWanted(world, Scale::Vertical, 63);
    EXPECT_EQ(graph.At(3, 3), 0u) << "a move redraws in full";
}

// The chosen mutation value goes through the edit, whose handler reads it
// back: a text the edit already holds reads nothing.
TEST_F(EngineReportsTest, AChosenMutationValueIsReadBackThroughItsEdit) {
    model->MutationChosen(world, "0,450");
    EXPECT_EQ(C("eMutationValue").Text, "0,450");
    EXPECT_EQ(world.Params.MutationValue, 0.45f);

    world.Params.MutationValue = 0.7f;
    model->MutationChosen(world, "0,450");
    EXPECT_EQ(world.Params.MutationValue, 0.7f);
    EXPECT_TRUE(model->MessagesShown.empty());
}

}  // namespace
}  // namespace ambrel::testing
