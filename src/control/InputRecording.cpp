#include "control/ControlModel.h"
#include "frame/Redraw.h"

namespace ambrel {

// Every pump is counted, also those that dispatch nothing (a reset clicked at
// a pump point pumps inside the pump), so that the serial alone names a pump
// in any run of the same inputs.
void ControlModel::NotePump() {
    ++pumpSerial_;
    pumpPlace_.Idle = false;
    pumpPlace_.Pump = pumpSerial_;
    pumpPlace_.Frame = world_.Iteration;
    pumpPlace_.Turn = 0;
    if (world_.Painting) {
        pumpPlace_.At = PumpKind::Graph;
    } else if (resetPumping_) {
        pumpPlace_.At = PumpKind::Reset;
    } else {
        pumpPlace_.At = PumpKind::Turn;
        pumpPlace_.Turn = 11 * ++turnPumps_;
    }
}

InputPlace ControlModel::Place() const {
    if (pumpDepth_ > 0) return dispatching_;
    InputPlace idle;
    idle.Order = idleOrder_;
    return idle;
}

void ControlModel::Record(InputEvent event) {
    event.Place = Place();
    if (event.Place.Idle) ++idleOrder_;
    Observer->Input(event);
}

void ControlModel::FormPaint() {
    if (Observer) Record({.Kind = InputKind::Paint});
    ambrel::FormPaint(world_);
}

}  // namespace ambrel
