/*
 * Routes a clicked button by its control name to the action behind it, and passes each name it
 * doesn't list to RunPreset. It also takes in background pictures and presses on the gene picture;
 * there an Observer is told before the world is touched.
 */
#include <string>

#include "control/ControlModel.h"
#include "control/Presets.h"
#include "display/BestView.h"
#include "environment/Background.h"
#include "frame/Redraw.h"
#include "heredity/Selection.h"
#include "persistence/GeneFile.h"

namespace ambrel {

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
        RunPreset(*this, name);
}

// Background.

void ControlModel::bOpenBgClick() {
    std::string path;
    // With no hook set, the dialog counts as cancelled.
    const bool chosen = ChooseBackgroundHook && ChooseBackgroundHook(path);
    // Comes after the dialog but before the load; a cancelled choice is recorded too, with an
    // empty path.
    if (Observer)
        Record(
            {.Kind = InputKind::OpenPicture, .On = chosen, .Path = chosen ? path : std::string()});
    if (chosen) OpenBackground(path);
}

void ControlModel::OpenBackground(const std::string& path) {
    LoadBackground(world_, path);
}

// The best creature's gene picture.

void ControlModel::BestDnaMouseDown(MouseButton button, int x, int y) {
    if (Observer) Record({.Kind = InputKind::DnaMouseDown, .Button = button, .X = x, .Y = y});
    pbBestDnaMouseDown(world_, button, x, y);
}

}  // namespace ambrel
