/*
 * Carries changed control texts into the engine's settings and shows what the read gives back.
 * ParameterChanged picks the whole read, a single group or the field-size change by the row's
 * Read. Each read collects the texts of its rows first, hands them to the engine in one go, and
 * passes any message to ReportReadMessage with the same rows.
 */
#include "control/ParameterReads.h"

#include "control/ControlModel.h"
#include "core/NumberText.h"
#include "display/FieldPicture.h"
#include "display/Views.h"
#include "environment/Background.h"
#include "frame/Redraw.h"
#include "world/SettingsRead.h"

namespace ambrel {
namespace {

// The texts of the rows, as their controls hold them now.
ParameterTexts TextsOf(const ControlModel& model, std::span<const NumericParameter* const> rows) {
    ParameterTexts texts;
    for (const NumericParameter* row : rows) {
        const Control& c = model.Get(row->Control);
        // A combo box gives its chosen item; any other control gives its text.
        texts[*row] = c.Kind == ControlKind::ComboBox ? model.ChosenItem(row->Control) : c.Text;
    }
    return texts;
}

}  // namespace

void ParameterChanged(ControlModel& model, const NumericParameter& row) {
    switch (row.Read) {
        case ParameterRead::Parameters:
            ReadAllParameters(model);
            break;
        case ParameterRead::FieldSide:
            eWidthChange(model);
            break;
        case ParameterRead::MutationValue:
        case ParameterRead::FFDiscount:
        case ParameterRead::BackgroundFactors:
            ReadParameterGroup(model, row.Read);
            break;
        case ParameterRead::None:
            break;
    }
}

void ReadAllParameters(ControlModel& model) {
    const auto rows = ParametersInReadOrder();
    const ReadOutcome outcome = ReadParameters(model.Engine(), TextsOf(model, rows));
    // The rescaled inflows are what the read stored: showing them reads nothing again.
    if (outcome.GreenAddText)
        model.ReplaceText(ParameterOf(&Settings::GreenAdd).Control, *outcome.GreenAddText);
    if (outcome.RedAddText)
        model.ReplaceText(ParameterOf(&Settings::RedAdd).Control, *outcome.RedAddText);
    if (outcome.Calc1) model.SetCaption("laCalc1", *outcome.Calc1);
    if (outcome.Calc2) model.SetCaption("laCalc2", *outcome.Calc2);
    ReportReadMessage(model, outcome.Message, rows);
}

void ReadParameterGroup(ControlModel& model, ParameterRead read) {
    const auto rows = ParametersOfRead(read);
    // The inner call is the overload that takes the engine and the texts, not a recursion.
    ReportReadMessage(model, ReadParameterGroup(model.Engine(), read, TextsOf(model, rows)), rows);
}

void eWidthChange(ControlModel& model) {
    World& world = model.Engine();
    ViewsOf(world).FieldView.Fill(0);
    if (world.FieldPictureMade) RebuildField(world);
    // This read has to come before the steps below, which work with the new FieldMask.
    ReadAllParameters(model);
    ResizeFieldPicture(world);
    PadBackground(world);
    // The middle of the field: a mask of 511 gives 255.
    world.WanderX = world.WanderY = world.Params.FieldMask / 2;
    model.SetPosition("tbTimeScale", 10);
    DrawFieldToView(world);
}

void ReportReadMessage(ControlModel& model, const std::optional<std::string>& message,
                       std::span<const NumericParameter* const> rows) {
    if (!message) return;
    for (const NumericParameter* row : rows) {
        const Control& c = model.Get(row->Control);
        if (c.Kind != ControlKind::Edit) continue;  // a list offers only numbers
        // The message carries no row, so it is matched by building both possible messages from
        // each edit's text. Two edits with the same bad text give the same message, and the first
        // in read order is named.
        if (*message == NotFloatMessage(c.Text) || *message == NotIntMessage(c.Text)) {
            model.ShowMessageAbout(row->Control, *message);
            return;
        }
    }
    // No edit matched, so the message is shown without a control.
    model.ShowMessage(*message);
}

}  // namespace ambrel
