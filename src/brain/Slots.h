#pragma once
#include <cstdint>

namespace ambrel {

// Receptor slots. A square block's cell at offset (dx, dy) fills
// centre + width * dx + dy.
constexpr int kSlotHunger = 21;
constexpr int kSlotTime = 22;
constexpr int kSlotRandom = 23;
constexpr int kSlotX = 24;
constexpr int kSlotY = 25;
constexpr int kBgFirstSlot = 26;    // the three channel blocks, 27 slots
constexpr int kBgSlotCount = 27;
constexpr int kBgRedCentre = 30;    // 3 x 3, slots 26..34
constexpr int kBgGreenCentre = 39;  // 3 x 3, slots 35..43
constexpr int kBgBlueCentre = 48;   // 3 x 3, slots 44..52
constexpr int kHearingCentre = 58;  // 3 x 3, slots 54..62
constexpr int kGreenViewCentre = 76;  // 5 x 5, slots 64..88
constexpr int kBlueViewCentre = 101;  // 5 x 5, slots 89..113 (113 is the view flag)

// Effectors.
constexpr int kEffReproduction = 21;
constexpr int kEffMark = 22;
constexpr int kSpeechCentre = 27;  // 3 x 3, effectors 23..31
constexpr int kEffRight = 32;
constexpr int kEffLeft = 33;
constexpr int kEffDown = 34;
constexpr int kEffUp = 35;

// The strength of an "on" signal, the largest neuron output.
constexpr int8_t kSignalOn = 125;
constexpr int kNeuronLimit = 125;

}  // namespace ambrel
