#pragma once
#include <array>
#include <optional>
#include <string>

#include "world/ParameterTable.h"
#include "world/World.h"

namespace ambrel {

// The texts of the parameters' controls, as the window holds them, by row of
// the parameter table (a list gives the text of its chosen item).
struct ParameterTexts {
    std::array<std::string, kNumericParameterCount> Texts;

    std::string& operator[](const NumericParameter& row) { return Texts[Index(row)]; }
    const std::string& operator[](const NumericParameter& row) const { return Texts[Index(row)]; }
    std::string& operator[](float Settings::*member) { return (*this)[ParameterOf(member)]; }
    std::string& operator[](int32_t Settings::*member) { return (*this)[ParameterOf(member)]; }

  private:
    static size_t Index(const NumericParameter& row) {
        return size_t(&row - NumericParameters().data());
    }
};

// What the window must show after a read.
struct ReadOutcome {
    std::optional<std::string> Message;  // a conversion error: the read stopped there
    // Rescaled inflow texts ("0.000") after a size change, for eGreenAdd and
    // eRedAdd. They are the values just read, so writing them reads nothing.
    std::optional<std::string> GreenAddText, RedAddText;
    std::optional<std::string> Calc1, Calc2;  // laCalc1, laCalc2
};

// Converts the texts of ParametersInReadOrder(), then rescales, clears the
// grid and derives the inflows.
ReadOutcome ReadParameters(World& world, const ParameterTexts& texts);
// Converts the texts of one of the single reads (MutationValue, FFDiscount,
// BackgroundFactors) in the table's order; returns the conversion message on
// failure, leaving that field and the ones after it as they were.
std::optional<std::string> ReadParameterGroup(World& world, ParameterRead read,
                                              const ParameterTexts& texts);
// The mutation value's read from one text (the engine's own host writes it).
std::optional<std::string> ReadMutationValue(World& world, const std::string& text);

}  // namespace ambrel
