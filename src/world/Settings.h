/*
 * Plain data for one world: the numbers and switches the simulation runs on, with no checks of its
 * own. ReadParameters fills numbers from the window's texts and then derives the two inflows from
 * the others.
 */
#pragma once
#include <cstdint>

namespace ambrel {

// Every parameter and option of the simulation; the engine reads only this.
// Defaults are the window's initial control contents.
struct Settings {
    float GreenFuelInit = 500.0f;
    float GreenFuelLoss = 0.1f;
    float GreenAdd = 10.0f;
    float GreenChild = 0.2f;
    float RedFuelInit = 500.0f;
    float RedFuelLoss = 5.0f;
    float RedAdd = 1.0f;
    float RedChild = 0.9f;
    float StepPrice = 5.0f;
    float BrainPrice = 1.0f;
    int32_t MaxAge = 10000;
    float MutationValue = 0.02f;
    float FFDiscount = 0.9999f;
    int32_t MemSteps = 1;
    float KG = -1.0f;
    float KB = 0.7f;
    // The field's side minus one. The sides the reader accepts are powers of two, so the value can
    // serve as a bit mask.
    int32_t FieldMask = 511;
    // Derived in SetDerivedValues; the defaults above give 500 / 0.1 * 10 / 2 = 25000.
    float GreenInflow = 25000.0f;
    // Derived likewise: (500 * 10 + 500 * 1) / (5 + 1 + 5) = 500.
    float TotalInflow = 500.0f;

    bool Bg = true;
    bool Trace = false;
    bool ShowAge = false;
    bool ShowMass = false;
    bool Two = true;
    bool GreenOn = true;
    bool Path = false;
    bool Eaten = false;
    bool Born = false;
    bool OnlyBest = false;
    bool GreenMove = false;
    bool GreenBars = false;
    bool GreenNear = false;
    bool GreenOnMarks = false;
    bool PredatorOn = true;
    bool MutateLoop = true;
    bool Marks = false;
    bool MarkErase = false;
    bool Darvin = true;
    bool DNA = true;
    bool MemOn = true;
    bool MemRecur = true;
    bool NoDirect = true;
    bool Rsfx = false;
    bool Sigm = false;
    bool RXY = false;
    bool RRandom = true;
    bool RTime = true;
    bool RBg = true;
    bool RNeig = true;
    bool RFuel = true;
    bool RSayListen = true;
    bool ScaleAuto = true;
    bool ImageScale = false;
};

}  // namespace ambrel
