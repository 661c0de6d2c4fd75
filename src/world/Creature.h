#pragma once
#include <cstddef>
#include <cstdint>

#include "world/Slots.h"

namespace ambrel {

// Index of a record in the creature pool; 0 means "none". The same 32-bit
// index is kept in a record's Next field and in the Grid.
using CreatureId = uint32_t;
constexpr CreatureId kNoCreature = 0;

constexpr int kKindGreen = 0;
constexpr int kKindBlue = 1;

constexpr int kReceptorCount = 113;
constexpr int kEffectorCount = 37;
constexpr int kMemoryCount = 21;  // neurons 0..20 feed back into receptors 0..20
constexpr int kDnaRows = 37;
constexpr int kDnaCols = 113;
constexpr int kWeightedCols = 112;             // column 112 is inherited but never weighted
constexpr int kDnaSize = kDnaRows * kDnaCols;  // 4181
constexpr size_t kCreatureBytes = 8560;

// One plant or animal, brain included. This struct is the stored form of the
// gene file byte for byte (little-endian), so every offset is fixed.
struct Creature {
    uint8_t Dead;
    uint8_t Kind;
    uint8_t Filler0[2];
    float Fuel;
    int32_t Age;
    float X;
    float Y;
    int32_t CellX;
    int32_t CellY;
    uint32_t Color;
    float Carnivory;
    int32_t Generation;
    CreatureId Next;
    int8_t Receptors[kReceptorCount];
    int8_t ViewFlag;  // the 25th cell of the blue view, one past Receptors
    int8_t Effectors[kEffectorCount];
    int8_t Dna[kDnaRows][kDnaCols];
    uint8_t DnaTag[kDnaRows][kDnaCols];
    uint8_t Filler1[3];
};

static_assert(sizeof(Creature) == kCreatureBytes);
static_assert(offsetof(Creature, Dead) == 0);
static_assert(offsetof(Creature, Kind) == 1);
static_assert(offsetof(Creature, Fuel) == 4);
static_assert(offsetof(Creature, Age) == 8);
static_assert(offsetof(Creature, X) == 12);
static_assert(offsetof(Creature, Y) == 16);
static_assert(offsetof(Creature, CellX) == 20);
static_assert(offsetof(Creature, CellY) == 24);
static_assert(offsetof(Creature, Color) == 28);
static_assert(offsetof(Creature, Carnivory) == 32);
static_assert(offsetof(Creature, Generation) == 36);
static_assert(offsetof(Creature, Next) == 40);
static_assert(offsetof(Creature, Receptors) == 44);
static_assert(offsetof(Creature, ViewFlag) == 157);
static_assert(offsetof(Creature, Effectors) == 158);
static_assert(offsetof(Creature, Dna) == 195);
static_assert(offsetof(Creature, DnaTag) == 4376);
static_assert(offsetof(Creature, Filler1) == 8557);

// Sets every field the store initialises in a fresh record (Dead and the
// fillers are left alone, as the store leaves them); the weights and tags
// only with clearWeights.
void InitFreshRecord(Creature& c, bool clearWeights = true);

// Fitness = Age x Fuel, in double.
inline double Fitness(const Creature& c) {
    return double(c.Age) * double(c.Fuel);
}

}  // namespace ambrel
