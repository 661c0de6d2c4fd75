/*
 * Turns presses and drags on the field view into new creatures: a press stores the button and
 * places at once, moves place again while it is held, and a release ends that.
 */
#include "control/ControlModel.h"
#include "heredity/Creation.h"

namespace ambrel {

void ControlModel::MouseDown(MouseButton button, int x, int y) {
    if (Observer) Record({.Kind = InputKind::MouseDown, .Button = button, .X = x, .Y = y});
    buttonHeld_ = true;
    heldButton_ = button;
    PlaceAt(x, y);
}

void ControlModel::MouseMove(int x, int y) {
    if (Observer) Record({.Kind = InputKind::MouseMove, .X = x, .Y = y});
    if (buttonHeld_) PlaceAt(x, y);
}

void ControlModel::MouseUp() {
    if (Observer) Record({.Kind = InputKind::MouseUp});
    buttonHeld_ = false;
}

void ControlModel::PlaceAt(int x, int y) {
    if (x < 1 || x > 511 || y < 1 || y > 511) return;
    const int mask = world_.Params.FieldMask;
    int cellX, cellY;
    // With scaling, the view covers the field once: for a mask of 127, x = 300 gives 128 * 300 /
    // 512 = 75. Otherwise the cells repeat across the view, and 300 & 127 gives 44.
    if (world_.Params.ImageScale) {
        cellX = (mask + 1) * x / 512;
        cellY = (mask + 1) * y / 512;
    } else {
        cellX = x & mask;
        cellY = y & mask;
    }
    switch (heldButton_) {
        case MouseButton::Right:
            CreateCreature(world_, cellX, cellY, kKindGreen, true);
            break;
        case MouseButton::Left: {
            const CreatureId id = CreateCreature(world_, cellX, cellY, kKindBlue, true);
            // A refused placement draws no random numbers.
            if (id == kNoCreature) break;
            const uint32_t blue = 100 + uint32_t(world_.Random(150));
            const uint32_t green = 50 + uint32_t(world_.Random(150));
            world_[id].Color = blue + 256 * green;
            break;
        }
        case MouseButton::Middle:
            break;
    }
}

}  // namespace ambrel
