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

bool ConvertAll(Settings& s, const ParameterTexts& t, int32_t& newSide,
                std::optional<std::string>& message) {
    if (!ReadFloat(t.GreenFuelInit, s.GreenFuelInit, message)) return false;
    if (!ReadFloat(t.GreenFuelLoss, s.GreenFuelLoss, message)) return false;
    if (!ReadFloat(t.GreenAdd, s.GreenAdd, message)) return false;
    if (!ReadFloat(t.GreenChild, s.GreenChild, message)) return false;
    if (!ReadFloat(t.RedFuelInit, s.RedFuelInit, message)) return false;
    if (!ReadFloat(t.RedFuelLoss, s.RedFuelLoss, message)) return false;
    if (!ReadFloat(t.RedChild, s.RedChild, message)) return false;
    if (!ReadFloat(t.RedAdd, s.RedAdd, message)) return false;
    if (!ReadFloat(t.StepPrice, s.StepPrice, message)) return false;
    if (!ReadFloat(t.BrainPrice, s.BrainPrice, message)) return false;
    if (!ReadInt(t.MaxAge, s.MaxAge, message)) return false;
    if (!ReadFloat(t.MutationValue, s.MutationValue, message)) return false;
    if (!ReadInt(t.MemSteps, s.MemSteps, message)) return false;
    int32_t side = 0;
    if (!ReadInt(t.FieldSide, side, message)) return false;
    if (!IsFieldSide(side)) {
        message = NotIntMessage(t.FieldSide);
        return false;
    }
    newSide = side;
    s.FieldMask = side - 1;
    return true;
}

// Keeps the creations per cell when the field's area changes.
float RescaleRate(float rate, int32_t newSide, int32_t oldSide) {
    return float(double(rate) * newSide * newSide / oldSide / oldSide);
}

void RescaleCells(World& world, int32_t newSide, int32_t oldSide) {
    for (int kind : {kKindGreen, kKindBlue})
        ForEachCreature(world, kind, [&](CreatureId id) {
            Creature& c = world[id];
            c.CellX = c.CellX * newSide / oldSide;
            c.CellY = c.CellY * newSide / oldSide;
        });
}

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
    if (world.ReadDepth > 0) return out;
    ReadDepthGuard depth(world);
    out.Ran = true;
    Settings& s = world.Set;
    const int32_t oldSide = s.FieldMask + 1;
    int32_t newSide = oldSide;
    if (!ConvertAll(s, texts, newSide, out.Message)) return out;

    if (newSide != oldSide) {
        s.GreenAdd = RescaleRate(s.GreenAdd, newSide, oldSide);
        s.RedAdd = RescaleRate(s.RedAdd, newSide, oldSide);
        out.GreenAddText = FormatFixed3(s.GreenAdd);
        out.RedAddText = FormatFixed3(s.RedAdd);
    }
    ClearWholeGrid(world);
    if (newSide != oldSide) RescaleCells(world, newSide, oldSide);
    SetDerivedValues(s, out);
    return out;
}

std::optional<std::string> ReadMutationValue(World& world, const std::string& text) {
    std::optional<std::string> message;
    ReadFloat(text, world.Set.MutationValue, message);
    return message;
}

std::optional<std::string> ReadFFDiscount(World& world, const std::string& text) {
    std::optional<std::string> message;
    ReadFloat(text, world.Set.FFDiscount, message);
    return message;
}

std::optional<std::string> ReadBackgroundFactors(World& world, const std::string& kgText,
                                                 const std::string& kbText) {
    std::optional<std::string> message;
    if (ReadFloat(kgText, world.Set.KG, message)) ReadFloat(kbText, world.Set.KB, message);
    return message;
}

}  // namespace ambrel
