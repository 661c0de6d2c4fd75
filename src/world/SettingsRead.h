#pragma once
#include <optional>
#include <string>

#include "world/World.h"

namespace ambrel {

// The texts ReadParameters converts, as the window holds them.
struct ParameterTexts {
    std::string GreenFuelInit, GreenFuelLoss, GreenAdd, GreenChild;
    std::string RedFuelInit, RedFuelLoss, RedChild, RedAdd;
    std::string StepPrice, BrainPrice, MaxAge, MutationValue;
    std::string MemSteps;   // text of the chosen cbMemSteps item
    std::string FieldSide;  // text of the chosen cbWidth item
};

// What the window must show after a read.
struct ReadOutcome {
    bool Ran = false;                    // false when ReadDepth guarded re-entry
    std::optional<std::string> Message;  // a conversion error: the read stopped there
    // Rescaled inflow texts ("0.000") after a size change. The caller writes
    // them into eGreenAdd and eRedAdd while ReadDepth is still raised (use
    // ReadDepthGuard), so that the reads those writes cause return at once.
    std::optional<std::string> GreenAddText, RedAddText;
    std::optional<std::string> Calc1, Calc2;  // laCalc1, laCalc2
};

ReadOutcome ReadParameters(World& world, const ParameterTexts& texts);
// Each returns the conversion message on failure, leaving its field as it was.
std::optional<std::string> ReadMutationValue(World& world, const std::string& text);
std::optional<std::string> ReadFFDiscount(World& world, const std::string& text);
std::optional<std::string> ReadBackgroundFactors(World& world, const std::string& kgText,
                                                 const std::string& kbText);

// Raises ReadDepth for its lifetime (the write-back of rescaled inflows).
struct ReadDepthGuard {
    explicit ReadDepthGuard(World& w) : world(w) { ++world.ReadDepth; }
    ~ReadDepthGuard() { --world.ReadDepth; }
    World& world;
};

}  // namespace ambrel
