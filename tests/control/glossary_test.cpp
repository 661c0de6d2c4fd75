#include <gtest/gtest.h>

#include <set>

#include "control/ControlFixture.h"
#include "control/ControlGlossary.h"

namespace ambrel::testing {
namespace {

TEST(Glossary, ExplainsEveryControlAndNoOther) {
    World world;
    ControlModel model(world);
    std::set<std::string> controls(model.Names().begin(), model.Names().end());
    controls.insert({"pb", "pbStat", "pbBestDna"});
    std::set<std::string> explained;
    for (const ControlGlossaryEntry& e : ControlGlossary()) {
        EXPECT_TRUE(explained.insert(e.Name).second) << "twice: " << e.Name;
        EXPECT_NE(std::string(e.Meaning), "") << e.Name;
        // A check box or button reads the caption the model gives it.
        if (model.Has(e.Name) && (model.Get(e.Name).Kind == ControlKind::CheckBox ||
                                  model.Get(e.Name).Kind == ControlKind::Button)) {
            EXPECT_EQ(e.Caption, model.Get(e.Name).Text) << e.Name;
        }
    }
    EXPECT_EQ(explained, controls);
    EXPECT_EQ(CaptionForMessage("eGreenAdd"), "«Создать новых, Растения» (Параметры)");
    EXPECT_EQ(CaptionForMessage("eRandomSeed"), "«RandomSeed»");
}

// The message names the edit whose text the read stopped at, which need not
// be the edit being typed in.
class MessageSource : public ControlFixture {
  protected:
    void SetUp() override {
        ControlFixture::SetUp();
        model->MessageHook = [this](const std::string& text) {
            shown.push_back({text, model->MessageControl()});
        };
    }
    std::vector<std::pair<std::string, std::string>> shown;
};

TEST_F(MessageSource, NamesTheEditThatHoldsTheOffendingText) {
    const struct {
        const char* edit;
        const char* text;
        const char* source;
    } steps[] = {
        {"eGreenAdd", "abc", "eGreenAdd"},
        // Typing elsewhere reads eGreenAdd again, which still holds "abc".
        {"eRedFuelInit", "250,0", "eGreenAdd"},
        {"eGreenAdd", "5,0", nullptr},
        // The read converts in its own order: eRedChild comes before eRedAdd.
        {"eRedAdd", "q", "eRedAdd"},
        {"eRedChild", "q", "eRedChild"},
        {"eMaxAge", "1,5", "eRedChild"},
        {"eKB", "-", "eKB"},
        {"eKG", "-", "eKG"},
        {"eFFDiscount", "", "eFFDiscount"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.edit) + "=" + step.text);
        shown.clear();
        ASSERT_TRUE(model->UserSetText(step.edit, step.text));
        if (!step.source) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].second, step.source);
    }
    EXPECT_EQ(model->MessageControl(), "");
}

TEST_F(MessageSource, ABadSeedNamesRandomSeed) {
    model->UserSetText("eRandomSeed", "7x");
    model->UserClick("bStartStop");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{"'7x' is not a valid integer value",
                                                             "eRandomSeed"}));
}

}  // namespace
}  // namespace ambrel::testing
