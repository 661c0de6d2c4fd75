/*
 * Turns the texts of the window's controls into the world's settings. ReadParameters converts them
 * in table order straight into World::Params and stops with a message at the first that fails.
 * Once all are converted, it rescales the two creation rates and the creatures' cells if the
 * field's side changed, empties the Grid and derives the inflows. The single reads share the row
 * conversion but take none of those later steps.
 */
#include "world/SettingsRead.h"

#include "core/NumberText.h"
#include "world/Store.h"

namespace ambrel {
namespace {

// Each conversion stores its value at once, so a failure leaves the fields
// before it changed and the rest as they were.
bool ReadFloat(const std::string& text, float& field, std::optional<std::string>& message) {
    const auto value = TextToFloat(text);
    if (!value) {
        message = NotFloatMessage(text);
        return false;
    }
    field = *value;
    return true;
}

bool ReadInt(const std::string& text, int32_t& field, std::optional<std::string>& message) {
    const auto value = TextToInt(text);
    if (!value) {
        message = NotIntMessage(text);
        return false;
    }
    field = *value;
    return true;
}

// Only the sides the field-size list offers fit the 512 x 512 Grid; anything
// else (a front end passing a free text) would address outside it.
bool IsFieldSide(int32_t side) {
    return side == 32 || side == 64 || side == 128 || side == 256 || side == 512;
}

bool ReadRow(World& world, const NumericParameter& row, const std::string& text,
             std::optional<std::string>& message) {
    // A row points at either a float or an int32_t member; a null Float selects Int.
    return row.Float ? ReadFloat(text, world.Params.*row.Float, message)
                     : ReadInt(text, world.Params.*row.Int, message);
}

// The field side is read as a number of cells and stored as the mask.
bool ReadFieldSide(const std::string& text, int32_t& newSide, std::optional<std::string>& message) {
    int32_t side = 0;
    if (!ReadInt(text, side, message)) return false;
    if (!IsFieldSide(side)) {
        // A whole number that is no offered side, such as 100, gets the same message as a text
        // that is no number.
        message = NotIntMessage(text);
        return false;
    }
    newSide = side;
    return true;
}

bool ConvertAll(World& world, const ParameterTexts& t, int32_t& newSide,
                std::optional<std::string>& message) {
    for (const NumericParameter* row : ParametersInReadOrder()) {
        if (row->Read != ParameterRead::FieldSide) {
            if (!ReadRow(world, *row, t[*row], message)) return false;
        } else {
            if (!ReadFieldSide(t[*row], newSide, message)) return false;
            // A side of 128 cells is stored as mask 127.
            world.Params.*row->Int = newSide - 1;
        }
    }
    return true;
}

// Keeps the creations per cell when the field's area changes.
float RescaleRate(float rate, int32_t newSide, int32_t oldSide) {
    // The rate goes with the area: 10 on a side of 512 becomes 10 * 256 * 256 / 512 / 512 = 2.5 on
    // a side of 256.
    return float(double(rate) * newSide * newSide / oldSide / oldSide);
}

void RescaleCells(World& world, int32_t newSide, int32_t oldSide) {
    for (int kind : {kKindGreen, kKindBlue})
        ForEachCreature(world, kind, [&](CreatureId id) {
            Creature& c = world[id];
            // Multiplying before the integer division keeps the position: cell 300 going from side
            // 512 to 128 gives 38400 / 512 = 75, whereas 128 / 512 alone would be 0.
            c.CellX = c.CellX * newSide / oldSide;
            c.CellY = c.CellY * newSide / oldSide;
        });
}

// Each quotient is computed only after its divisor is found nonzero, and is "0" or 0 otherwise.
// With the default settings blueLoss is 5 + 1 + 5 = 11, so Calc1 shows 500 / 11, about 45.5, and
// Calc2 shows 500 * 10 / 1 / 11, about 454.5.
void SetDerivedValues(Settings& s, ReadOutcome& out) {
    const double blueLoss = double(s.RedFuelLoss) + double(s.BrainPrice) + double(s.StepPrice);
    out.Calc1 = blueLoss != 0.0 ? FormatFixed1(double(s.RedFuelInit) / blueLoss) : "0";
    out.Calc2 = blueLoss != 0.0 && s.RedAdd != 0.0f
                    ? FormatFixed1(double(s.GreenFuelInit) * double(s.GreenAdd) / double(s.RedAdd) /
                                   blueLoss)
                    : "0";
    s.GreenInflow =
        s.GreenFuelLoss != 0.0f
            ? float(double(s.GreenFuelInit) / double(s.GreenFuelLoss) * double(s.GreenAdd) / 2)
            : 0.0f;
    s.TotalInflow = blueLoss != 0.0 ? float((double(s.GreenFuelInit) * double(s.GreenAdd) +
                                             double(s.RedFuelInit) * double(s.RedAdd)) /
                                            blueLoss)
                                    : 0.0f;
}

}  // namespace

ReadOutcome ReadParameters(World& world, const ParameterTexts& texts) {
    ReadOutcome out;
    Settings& s = world.Params;
    // Must be taken before ConvertAll, which overwrites FieldMask.
    const int32_t oldSide = s.FieldMask + 1;
    int32_t newSide = oldSide;
    if (!ConvertAll(world, texts, newSide, out.Message)) return out;

    if (newSide != oldSide) {
        // The rates just converted still refer to the old side.
        s.GreenAdd = RescaleRate(s.GreenAdd, newSide, oldSide);
        s.RedAdd = RescaleRate(s.RedAdd, newSide, oldSide);
        out.GreenAddText = FormatFixed3(s.GreenAdd);
        out.RedAddText = FormatFixed3(s.RedAdd);
    }
    // Emptying the Grid leaves the kind lists intact, and RescaleCells finds the creatures through
    // those.
    ClearWholeGrid(world);
    if (newSide != oldSide) RescaleCells(world, newSide, oldSide);
    SetDerivedValues(s, out);
    return out;
}

std::optional<std::string> ReadParameterGroup(World& world, ParameterRead read,
                                              const ParameterTexts& texts) {
    std::optional<std::string> message;
    for (const NumericParameter* row : ParametersOfRead(read))
        if (!ReadRow(world, *row, texts[*row], message)) break;
    return message;
}

std::optional<std::string> ReadMutationValue(World& world, const std::string& text) {
    ParameterTexts texts;
    // Only this row's text is set, so the MutationValue group must not name a further row.
    texts[&Settings::MutationValue] = text;
    return ReadParameterGroup(world, ParameterRead::MutationValue, texts);
}

}  // namespace ambrel
