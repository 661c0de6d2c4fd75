#pragma once
#include <cstdint>

#include "world/World.h"

namespace ambrel {

// What a displayed frame adds to the chart of a whole history: the numbers of
// a stats row, taken at the end of the frame.
struct HistorySample {
    int64_t Iteration = 0;
    int64_t GreenCount = 0;
    int32_t BlueCount = 0;
    float GreenFuelSum = 0.0f;
    float BlueFuelSum = 0.0f;
    float BlueCarnivoreFuelSum = 0.0f;
    float BestFF = 0.0f;

    // The part of the blue mass held in proportion to carnivory, 0 to 100.
    double CarnivorePercent() const {
        return BlueFuelSum > 0.0f ? 100.0 * double(BlueCarnivoreFuelSum) / double(BlueFuelSum)
                                  : 0.0;
    }
};

HistorySample TakeHistorySample(World& world);

}  // namespace ambrel
