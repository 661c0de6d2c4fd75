#include "frame/Frame.h"

#include <cstddef>
#include <cstdint>

#include "brain/Brain.h"
#include "display/FieldPicture.h"
#include "display/Graph.h"
#include "frame/Redraw.h"
#include "heredity/Encounters.h"
#include "heredity/Selection.h"
#include "life/Movement.h"
#include "life/Spawn.h"
#include "world/Store.h"

namespace ambrel {
namespace {

constexpr int32_t kTurnsPerPump = 11;
constexpr int32_t kTicksBeforeAutoScale = 50;
constexpr uint32_t kEatMark = 0x00FFFF00;
constexpr double kPureHerbivore = 0.01;
constexpr double kDeathFuel = 0.1;

struct Offset {
    int dx;
    int dy;
};
// The order in which a creature meets its neighbours.
constexpr Offset kNeighbourOrder[8] = {{1, 1},  {1, 0},  {1, -1}, {0, 1},
                                       {0, -1}, {-1, 1}, {-1, 0}, {-1, -1}};

// Read at each use, so a time scale moved at a pump point applies at once.
bool CheckDisplayedFrame(World& world) {
    world.DisplayedFrame = world.FrameSkip == 0 || world.Iteration % world.FrameSkip == 0;
    return world.DisplayedFrame;
}

// The Grid is looked up before each call: an encounter's child may become
// the partner of the next one.
template <typename Meet>
void MeetNeighbours(World& world, CreatureId id, int kind, Meet&& meet) {
    const int mask = world.Params.FieldMask;
    for (const Offset& o : kNeighbourOrder) {
        const Creature& c = world[id];
        const CreatureId n = world.Grid(kind, (c.CellX + o.dx) & mask, (c.CellY + o.dy) & mask);
        if (n != kNoCreature) meet(n);
    }
}

void LoseFuel(Creature& c, float loss) {
    c.Fuel = float(double(c.Fuel) - double(loss));
}

void GreenTurn(World& world, CreatureId id) {
    Creature& c = world[id];
    world.Grid(kKindGreen, c.CellX, c.CellY) = kNoCreature;
    if (world.Params.GreenMove) MoveAndFeed(world, c);
    LoseFuel(c, world.Params.GreenFuelLoss);
    CellUpdate(world, id);
    if (c.Fuel > 0.0f && world.Params.GreenMove)
        MeetNeighbours(world, id, kKindGreen, [&](CreatureId n) { PairGreens(world, id, n); });
}

bool WantsToEat(const World& world, const Creature& c) {
    const double carnivory = c.Carnivory;
    if (carnivory < kPureHerbivore) return true;
    // Only a pure herbivore eats when there is no initial fuel to measure hunger by.
    if (world.Params.RedFuelInit == 0.0f) return false;
    return carnivory < 1.0 - double(c.Fuel) / double(world.Params.RedFuelInit);
}

bool MarksMeal(const World& world, CreatureId id) {
    if (world.Params.OnlyBest) return world.Best == id;
    return world.Params.Eaten;
}

void EatGreen(World& world, CreatureId id) {
    Creature& c = world[id];
    const CreatureId greenId = world.Grid(kKindGreen, c.CellX, c.CellY);
    if (greenId == kNoCreature || !WantsToEat(world, c)) return;
    Creature& g = world[greenId];
    c.Fuel = float(double(c.Fuel) + (1.0 - double(c.Carnivory)) * double(g.Fuel));
    g.Fuel = float(double(c.Carnivory) * double(g.Fuel));
    if (MarksMeal(world, id)) world.Field.At(c.CellX, c.CellY) = kEatMark;
}

// Returns false when DetectBest's automatic save failed.
bool BlueTurn(World& world, CreatureId id) {
    Creature& c = world[id];
    world.Grid(kKindBlue, c.CellX, c.CellY) = kNoCreature;
    MoveAndFeed(world, c);
    LoseFuel(c, world.Params.RedFuelLoss);
    CellUpdate(world, id);
    if (c.Fuel > 0.0f) {
        EatGreen(world, id);
        if (world.Params.RSayListen) HearNeighbours(world, c);
        MeetNeighbours(world, id, kKindBlue, [&](CreatureId n) { MeetBlues(world, id, n); });
    }
    return DetectBest(world, id);
}

bool Dies(const World& world, const Creature& c) {
    return double(c.Fuel) < kDeathFuel || (c.Kind == kKindBlue && c.Age > world.Params.MaxAge);
}

uint32_t CorpseColor(const World& world, int x, int y) {
    if (!world.Params.Bg || !world.Bg.Contains(x, y)) return 0;
    return world.Bg.At(x, y);
}

void PaintCorpse(World& world, const Creature& c) {
    const int x = c.CellX;
    const int y = c.CellY;
    const uint32_t color = CorpseColor(world, x, y);
    Picture& field = world.Field;
    field.At(x, y) = color;
    if (world.Params.Two && x < world.Params.FieldMask && y < world.Params.FieldMask)
        field.At(x, y + 1) = field.At(x + 1, y) = field.At(x + 1, y + 1) = color;
}

void Retire(World& world, CreatureId id) {
    Creature& c = world[id];
    if (world.Best == id) {
        world.Best = kNoCreature;
        world.BestLost = true;
    }
    c.Dead = 1;
    if (CheckDisplayedFrame(world) && !world.Params.Path && !world.Params.Trace)
        PaintCorpse(world, c);
    RemoveCreature(world, id);
}

void AddToStats(KindStatsRecord& stats, const Creature& c) {
    stats.FuelSum = float(double(stats.FuelSum) + double(c.Fuel));
    stats.CarnivoreFuelSum =
        float(double(stats.CarnivoreFuelSum) + double(c.Carnivory) * double(c.Fuel));
}

void CountTurnForPump(World& world) {
    if (++world.PumpCounter < kTurnsPerPump) return;
    world.PumpCounter = 0;
    world.Front->Pump(world);
}

// One creature's turn; false when the frame must end at once.
bool TakeTurn(World& world, CreatureId id) {
    ++world[id].Age;
    CountTurnForPump(world);
    if (world[id].Kind == kKindBlue) {
        if (!BlueTurn(world, id)) return false;
    } else {
        GreenTurn(world, id);
    }
    const Creature& c = world[id];
    if (Dies(world, c))
        Retire(world, id);
    else
        AddToStats(world.KindStats[c.Kind], c);
    return true;
}

// A pass is bound by memory: each turn touches a record nobody has touched
// since the last frame, and random lines of the Grid and of the pictures. The
// pool's hints show the walk's coming creatures without touching records, so
// their records are asked for some turns ahead, and the lines their turns
// touch a few turns later, once the record has arrived. Only hints: a list
// changed ahead of the walk costs wasted fetches, no more.
class LookAhead {
  public:
    LookAhead(World& world, int kind) : world_(world), blue_(kind == kKindBlue) {
        // A small world stays in the caches from frame to frame.
        record_ = cell_ = world.LiveCount >= kCachedUpTo ? world.KindStats[kind].Head : kNoCreature;
        for (int i = 0; i < (blue_ ? kBlueRecordAhead : kGreenRecordAhead); ++i)
            record_ = FetchRecord(record_);
        for (int i = 0; i < (blue_ ? kBlueCellAhead : kGreenCellAhead); ++i)
            cell_ = FetchCell(cell_);
        brain_ = blue_ && record_ != kNoCreature ? world.KindStats[kind].Head : kNoCreature;
        for (int i = 0; i < kBlueBrainAhead && brain_ != kNoCreature; ++i)
            brain_ = world.Pool.NextHint(brain_);
        near_ = brain_;
    }

    // Called as the walk moves on by one creature.
    void Step() {
        if (cell_ == kNoCreature) return;
        record_ = FetchRecord(record_);
        cell_ = FetchCell(cell_);
        brain_ = FetchBrain(brain_);
        near_ = FetchNeighbours(near_);
    }

  private:
    // A green's turn takes tens of nanoseconds, a blue's about a microsecond.
    static constexpr int kGreenRecordAhead = 12;
    static constexpr int kGreenCellAhead = 6;
    static constexpr int kBlueRecordAhead = 3;
    static constexpr int kBlueCellAhead = 2;
    static constexpr int kBlueBrainAhead = 1;
    static constexpr int32_t kCachedUpTo = 256;  // records of about 2 MB

    // The header, and for blues the senses and effectors too.
    CreatureId FetchRecord(CreatureId id) {
        return world_.Pool.FetchAhead(
            id, blue_ ? offsetof(Creature, Dna) : offsetof(Creature, Receptors));
    }

    // The next blue's weights, some 4 KB its brain reads row by row: their
    // first lines would each wait on memory.
    CreatureId FetchBrain(CreatureId id) {
        if (id == kNoCreature || id >= world_.Pool.Capacity()) return kNoCreature;
        const auto first = reinterpret_cast<uintptr_t>(world_[id].Dna);
        for (uintptr_t line = first & ~uintptr_t(63); line < first + sizeof(Creature::Dna);
             line += 64)
            Prefetch(reinterpret_cast<const void*>(line));
        return world_.Pool.NextHint(id);
    }

    // The blues within two cells of the next one: after its step (mostly a
    // cell or less) its turn reads the speech and, meeting them, the fuel of
    // those around it. The Grid lines were asked for a turn earlier.
    CreatureId FetchNeighbours(CreatureId id) {
        if (id == kNoCreature || id >= world_.Pool.Capacity()) return kNoCreature;
        const Creature& c = world_[id];
        const int mask = world_.Params.FieldMask;
        const size_t capacity = world_.Pool.Capacity();
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                const CreatureId n =
                    world_.Grid(kKindBlue, (c.CellX + dx) & mask, (c.CellY + dy) & mask);
                if (n == kNoCreature || n >= capacity || n == id) continue;
                Prefetch(&world_[n].Effectors[kSpeechFirst]);
                Prefetch(&world_[n].Fuel);
            }
        return world_.Pool.NextHint(id);
    }

    void FetchPixel(const Picture& picture, int x, int y) {
        if (picture.Contains(x, y)) Prefetch(picture.Row(y) + x);
    }

    // The Grid lines of one column holding rows y - half .. y + half.
    void FetchColumn(int kind, int x, int y, int half) {
        const int mask = world_.Params.FieldMask;
        const CreatureId* top = &world_.Grid(kind, x & mask, (y - half) & mask);
        const CreatureId* bottom = &world_.Grid(kind, x & mask, (y + half) & mask);
        Prefetch(top);
        if ((reinterpret_cast<uintptr_t>(top) >> 6) != (reinterpret_cast<uintptr_t>(bottom) >> 6))
            Prefetch(bottom);
    }

    // What the turn reads and writes around its cell: the Grid, the field
    // and the background. A green that stays put touches only its own cell.
    CreatureId FetchCell(CreatureId id) {
        if (id == kNoCreature || id >= world_.Pool.Capacity()) return kNoCreature;
        const Creature& c = world_[id];
        const Settings& s = world_.Params;
        const int x = c.CellX & s.FieldMask;
        const int y = c.CellY & s.FieldMask;
        if (blue_) {
            for (int dx = -2; dx <= 2; ++dx) {
                FetchColumn(kKindBlue, x + dx, y, 2);
                FetchColumn(kKindGreen, x + dx, y, 2);
            }
            if (s.Bg)
                for (int dy = -1; dy <= 1; ++dy) FetchPixel(world_.Bg, x, (y + dy) & s.FieldMask);
            FetchPixel(world_.Field, x, y);
            if (s.Two) FetchPixel(world_.Field, x, y + 1);
        } else if (s.GreenMove) {
            for (int dx = -1; dx <= 1; ++dx) FetchColumn(kKindGreen, x + dx, y, 1);
            if (s.Bg || s.Marks) FetchPixel(world_.Bg, x, y);
            FetchPixel(world_.Field, x, y);
        } else {
            Prefetch(&world_.Grid(kKindGreen, x, y));
            if (s.Marks) FetchPixel(world_.Bg, x, y);
            FetchPixel(world_.Field, x, y);
        }
        return world_.Pool.NextHint(id);
    }

    World& world_;
    const bool blue_;
    CreatureId record_;
    CreatureId cell_;
    CreatureId brain_;  // one ahead of the walk
    CreatureId near_;   // one ahead of the walk
};

// The walk goes through WalkNext, which every unlink in the store moves on, so
// creatures inserted at the head during the pass take no turn in it and the
// death of the current creature or of its successor leaves the walk valid.
bool RunPass(World& world, int kind) {
    KindStatsRecord& stats = world.KindStats[kind];
    stats.FuelSum = 0.0f;
    stats.CarnivoreFuelSum = 0.0f;
    LookAhead ahead(world, kind);
    bool completed = true;
    for (CreatureId id = stats.Head; id != kNoCreature; id = world.WalkNext) {
        world.Current = id;
        world.WalkNext = world[id].Next;
        ahead.Step();
        if (!TakeTurn(world, id)) {
            completed = false;
            break;
        }
    }
    world.Current = kNoCreature;
    world.WalkNext = kNoCreature;
    return completed;
}

}  // namespace

bool RunFrame(World& world) {
    world.Front->FrameStart(world);
    ++world.Iteration;
    world.PumpCounter = 0;
    CheckDisplayedFrame(world);
    if (!world.Params.Path && !world.Params.Trace) RebuildField(world);
    if (!RunPass(world, kKindGreen) || !RunPass(world, kKindBlue)) return false;
    Spawn(world);
    ScanBest(world, false);
    DecayBestFF(world);
    if (world.TimerTicks > kTicksBeforeAutoScale) AutoScale(world);
    if (CheckDisplayedFrame(world)) {
        AdvanceCursor(world);
        Redraw(world, false);
    }
    return true;
}

}  // namespace ambrel
