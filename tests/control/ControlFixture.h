#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/ControlModel.h"
#include "support/QtPresence.h"

namespace ambrel::testing {

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ambrel2-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// A window started in an empty working folder, as at program start.
class ControlFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        world.WorkDir = folder.Path();
        world.Decoder = &decoder;
        model = std::make_unique<ControlModel>(world);
        model->ChangedHook = [this](const std::string& name) { changed.push_back(name); };
        model->FormCreate();
        changed.clear();
    }

    // Runs exactly n frames through the Start button.
    void RunFrames(int n) {
        int done = 0;
        auto stop = [&] {
            if (done >= n && model->State() == RunState::Running) model->UserClick("bStartStop");
        };
        model->RunStartHook = stop;
        model->FrameEndHook = [&] {
            ++done;
            stop();
        };
        model->UserClick("bStartStop");
        model->RunStartHook = nullptr;
        model->FrameEndHook = nullptr;
    }

    const Control& C(const char* name) const { return model->Get(name); }

    TempFolder folder;
    World world;
    TestDecoder decoder;
    std::unique_ptr<ControlModel> model;
    std::vector<std::string> changed;
};

}  // namespace ambrel::testing
