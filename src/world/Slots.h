#pragma once
#include <cstdint>

namespace ambrel {

// Receptor slots. A square block is stored column by column: its cell at
// offset (dx, dy) from the creature's cell, for offsets -h..h, fills slot
// first + (2h + 1) * (dx + h) + (dy + h).
constexpr int kSlotHunger = 21;
constexpr int kSlotTime = 22;
constexpr int kSlotRandom = 23;
constexpr int kSlotX = 24;
constexpr int kSlotY = 25;
constexpr int kBgViewFirst = 26;  // red, green, blue blocks of 3 x 3, slots 26..52
constexpr int kBgViewSlots = 27;
constexpr int kSlotLowConstant = 53;   // -125 from the store on, never written again
constexpr int kHearingFirst = 54;      // 3 x 3, slots 54..62
constexpr int kSlotHighConstant = 63;  // +125 likewise
constexpr int kGreenViewFirst = 64;    // 5 x 5, slots 64..88
constexpr int kBlueViewFirst = 89;     // 5 x 5, slots 89..113; 113 is the record's view flag

// Effectors.
constexpr int kEffMemoryOne = 1;      // memory output 1, the step length of the sigmoid
constexpr int kEffReproduction = 21;  // the reproduction drive of the mating test
constexpr int kSpeechFirst = 23;  // 3 x 3 block, effectors 23..31, by offset toward the listener
constexpr int kEffRight = 32;
constexpr int kEffLeft = 33;
constexpr int kEffDown = 34;
constexpr int kEffUp = 35;

// The strength of an "on" signal, the largest neuron output.
constexpr int8_t kSignalOn = 125;
constexpr int kNeuronLimit = 125;

}  // namespace ambrel
