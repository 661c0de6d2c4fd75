#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Picture.h"
#include "core/Random.h"
#include "world/Creature.h"
#include "world/FrontEnd.h"
#include "world/Pool.h"
#include "world/Settings.h"

namespace ambrel {

class ImageDecoder;
class WorkerPool;
struct Views;

constexpr int kGridSide = 512;
constexpr int kGraphColumns = 512;
constexpr int kBrainPictureWidth = 117;
constexpr int kBrainPictureHeight = 41;
constexpr uint32_t kDefaultFaceColor = 0x00F0F0F0;  // stands for the window's face colour

struct KindStatsRecord {
    float FuelSum = 0.0f;
    float CarnivoreFuelSum = 0.0f;
    CreatureId Head = kNoCreature;
};

// All state of one world. Operations are free functions over it, named as in
// the design (RunFrame(world), CreateCreature(world, ...)); nothing is global.
struct World {
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Settings Params;  // every parameter and option the engine reads
    Rng Rand;
    int32_t Random(uint32_t n) { return static_cast<int32_t>(Rand.Random(n)); }

    // Store.
    CreaturePool Pool;
    Creature& operator[](CreatureId id) { return Pool[id]; }
    std::vector<CreatureId> GridData;  // 2 x 512 x 512, [kind][CellX][CellY]
    CreatureId& Grid(int kind, int cellX, int cellY) {
        return GridData[(static_cast<size_t>(kind) << 18) | (static_cast<size_t>(cellX) << 9) |
                        static_cast<size_t>(cellY)];
    }
    KindStatsRecord KindStats[2];
    int32_t LiveCount = 0;
    int32_t BlueCount = 0;
    int64_t BlueTotal = 0;
    int64_t Iteration = -1;

    // Selection state.
    CreatureId Best = kNoCreature;
    float BestFF = 0.0f;
    bool BestLost = false;
    int32_t MaxAgeSeen = 1;
    float MaxFuelSeen = 1.0f;
    std::unique_ptr<Creature> DefaultGene;
    int32_t GenVersion = 0;

    // Brain activity of the evaluation under way. Wider than the classic 32
    // bits: with 256 memory passes a 32-bit sum can overflow.
    int64_t BrainLoad = 0;

    // Spawning.
    int32_t WanderX = 0;
    int32_t WanderY = 0;

    // Pictures.
    Picture Bg;          // background, size of the loaded file
    Picture Field;       // (FieldMask + 1) square
    Picture DnaPicture;  // 117 x 41 brain picture
    uint32_t FaceColor = kDefaultFaceColor;
    bool FieldPictureMade = false;

    // Graph.
    std::array<std::array<float, 2>, kGraphColumns> MassHistory{};
    std::array<std::array<float, 2>, kGraphColumns> CarnHistory{};
    std::array<float, kGraphColumns> BestFFHistory{};
    int32_t StatX = 0;
    float BlueMassPeak = 0.0f;
    float VScale = 1.0f;
    int32_t FrameSkip = 0;
    int32_t TimerTicks = 0;
    bool Painting = false;

    // The frame under way.
    int32_t PumpCounter = 0;
    CreatureId Current = kNoCreature;   // the creature whose turn it is
    CreatureId WalkNext = kNoCreature;  // the walk's next creature; kept valid by unlinks
    bool DisplayedFrame = false;

    // Files are opened by bare name in this folder ("" = current folder).
    std::string WorkDir;
    std::string PathOf(const std::string& fileName) const;
    // Installed folders searched, in order, for pictures named without a
    // folder that are missing in WorkDir.
    std::vector<std::string> PictureFolders;

    // The front end; by default one that ignores every report.
    FrontEnd* Front = &noFrontEnd;
    ImageDecoder* Decoder = nullptr;

    // Worker threads for the order-free parts of a frame; none by default
    // (SetFrameThreads). Only the frame's thread changes the world.
    std::shared_ptr<WorkerPool> Workers;

    // What the window shows, kept by the display and made on first use
    // (ViewsOf in display/Views.h).
    mutable std::shared_ptr<Views> Display;

  private:
    FrontEnd noFrontEnd;
};

// Threads for the world's frames, the frame's own included: 1 runs
// everything on the frame's thread. Every output is the same for every count.
void SetFrameThreads(World& world, int threads);
int FrameThreads(const World& world);

}  // namespace ambrel
