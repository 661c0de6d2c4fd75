#pragma once
#include <optional>
#include <span>
#include <string>

#include "world/ParameterTable.h"

namespace ambrel {

class ControlModel;

// What a change of a parameter's control runs: the read of its group, or the
// field-size change.
void ParameterChanged(ControlModel& model, const NumericParameter& row);

// The whole read of the parameters, then what it shows: the rescaled inflows
// after a size change and the lifetime estimates.
void ReadAllParameters(ControlModel& model);
// One of the single reads (the mutation value, the discount, the background factors).
void ReadParameterGroup(ControlModel& model, ParameterRead read);

// A new field size (cbWidth): the field picture, the read, the background and
// the time scale follow it.
void eWidthChange(ControlModel& model);

// Shows a read's message naming the first edit among rows, in their order,
// that holds the offending text.
void ReportReadMessage(ControlModel& model, const std::optional<std::string>& message,
                       std::span<const NumericParameter* const> rows);

}  // namespace ambrel
