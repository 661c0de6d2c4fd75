#include "brain/BrainAhead.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "brain/Brain.h"
#include "brain/Slots.h"
#include "world/Workers.h"

namespace ambrel {
namespace {

// A job's tag is its sequence and its state, changed as one.
enum State : uint64_t { kFree = 0, kFed = 1, kTaken = 2, kDone = 3 };
constexpr uint64_t Tag(uint64_t seq, State state) {
    return seq * 4 + state;
}

// Slots below kPartCols are weighed in the turn, the others ahead of it.
static_assert(kMemoryCount <= kPartCols && kSlotRandom < kPartCols && kSlotTime < kPartCols &&
              kSlotHunger < kPartCols);
static_assert(kHearingFirst >= kPartCols && kGreenViewFirst >= kPartCols);

int32_t Term(bool sigm, int32_t x, int32_t w) {
    return sigm ? SigmTerm(x, w) : w * x;
}

// Rows first..first+count-1 into Effectors; the sum of |S|.
int64_t StoreOutputs(Creature& c, const int32_t* sums, int first, int count) {
    int64_t load = 0;
    for (int i = 0; i < count; ++i) {
        c.Effectors[first + i] = NeuronOutput(sums[i]);
        load += std::abs(sums[i]);
    }
    return load;
}

}  // namespace

struct alignas(64) BrainAhead::Job {
    std::atomic<uint64_t> Tag{0};
    // Written by the frame's thread before the job is fed:
    const Creature* Record = nullptr;
    bool Sigm = false;
    alignas(64) int8_t Senses[kReceptorCount];  // the predicted receptors
    // Written by the worker:
    alignas(64) int32_t Sums[kDnaRows];  // memory rows in full, effector rows from kPartCols on
    int8_t RandomWeights[kMemoryCount];  // the memory rows' weights of the random slot
    alignas(64) int8_t NearWeights[kEffectorRows][kPartCols];  // effector rows below kPartCols
};

namespace {

template <typename T>
void FetchLines(const T& object, bool forWriting) {
    const char* p = reinterpret_cast<const char*>(&object);
    for (size_t line = 0; line < sizeof object; line += 64) {
        if (forWriting)
            __builtin_prefetch(p + line, 1);
        else
            __builtin_prefetch(p + line);
    }
}

}  // namespace

void BrainAhead::FetchResults(const Job& job) {
    FetchLines(job.Sums, false);
    FetchLines(job.NearWeights, false);
}

void BrainAhead::FetchSlot(const Job& job) {
    __builtin_prefetch(&job.Tag, 1);
    FetchLines(job.Senses, true);
}

BrainAhead::BrainAhead(WorkerPool& pool) : pool_(pool), ring_(new Job[kRing]) {}

BrainAhead::~BrainAhead() {
    EndPass();
}

void BrainAhead::BeginPass() {
    EndPass();
    next_ = fed_;
    current_ = kNone;
    feedId_ = kNoCreature;
    ticket_.store(fed_, std::memory_order_relaxed);
    over_.store(false, std::memory_order_relaxed);
    active_ = true;
    pool_.Start([this](int) { Work(); });
}

void BrainAhead::EndPass() {
    if (!active_) return;
    over_.store(true, std::memory_order_release);
    ReleaseCurrent();
    CancelOutstanding();
    pool_.Wait();
    active_ = false;
}

// Waits until the job seq is fed; false when the pass is over first.
bool BrainAhead::AwaitFeed(uint64_t seq) {
    for (int spins = 0; published_.load(std::memory_order_acquire) <= seq;) {
        if (over_.load(std::memory_order_acquire)) return false;
        Relax(spins);
    }
    return true;
}

// A worker takes the sequences in turn; one the walk gave up is skipped.
void BrainAhead::Work() {
    const NeuronKernel& kernel = FastestKernel();
    for (;;) {
        const uint64_t seq = ticket_.fetch_add(1, std::memory_order_relaxed);
        if (!AwaitFeed(seq)) return;
        Job& job = ring_[seq % kRing];
        uint64_t expected = Tag(seq, kFed);
        if (!job.Tag.compare_exchange_strong(expected, Tag(seq, kTaken), std::memory_order_acq_rel,
                                             std::memory_order_relaxed))
            continue;
        const NeuronSumsFn sums = job.Sigm ? kernel.Sigmoid : kernel.Linear;
        const auto& dna = job.Record->Dna;
        alignas(32) int8_t senses[kReceptorCount];
        std::memcpy(senses, job.Senses, sizeof senses);
        sums(senses, dna, kMemoryCount, job.Sums);
        std::memset(senses, 0, kPartCols);
        sums(senses, dna + kMemoryCount, kEffectorRows, job.Sums + kMemoryCount);
        for (int r = 0; r < kMemoryCount; ++r) job.RandomWeights[r] = dna[r][kSlotRandom];
        for (int r = 0; r < kEffectorRows; ++r)
            std::memcpy(job.NearWeights[r], dna[kMemoryCount + r], kPartCols);
        job.Tag.store(Tag(seq, kDone), std::memory_order_release);
    }
}

void BrainAhead::Step(World& world, CreatureId id) {
    ReleaseCurrent();
    if (next_ < fed_ && ring_[next_ % kRing].Record == &world[id])
        current_ = next_++;
    else
        Restart(world, id);
    // The results of a job come from the worker's cache: asked for a few
    // turns before they are read.
    if (next_ + kResultsAhead < fed_) FetchResults(ring_[(next_ + kResultsAhead) % kRing]);
    if (fed_ + kSlotAhead < next_ + kRing) FetchSlot(ring_[(fed_ + kSlotAhead) % kRing]);
    while (fed_ < next_ + kAhead && feedId_ != kNoCreature) Feed(world);
}

namespace {

// The walk's creature after id by the pool's hints, or none when the hint
// leads out of the pool or away from the blues: a stale hint only costs jobs.
CreatureId BlueAfter(const World& world, CreatureId id) {
    if (id == kNoCreature || id >= world.Pool.Capacity()) return kNoCreature;
    const CreatureId next = world.Pool.NextHint(id);
    if (next == kNoCreature || next >= world.Pool.Capacity()) return kNoCreature;
    return next;
}

// The turn hears its blue neighbours and meets them: their fuel and their
// speech, on the first and third lines of their records.
void FetchNeighbours(World& world, const Creature& c) {
    const int mask = world.Set.FieldMask;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const CreatureId n = world.Grid(kKindBlue, (c.CellX + dx) & mask, (c.CellY + dy) & mask);
            if (n == kNoCreature || n >= world.Pool.Capacity()) continue;
            const Creature& neighbour = world[n];
            Prefetch(&neighbour.Fuel);
            Prefetch(&neighbour.Effectors[kSpeechFirst]);
        }
}

// Bit i (of 128): receptor i differs from the prediction, for i below 112.
struct Differences {
    uint64_t Bits[2] = {0, 0};
};

Differences Compare(const int8_t* a, const int8_t* b) {
    Differences d;
#if defined(__SSE2__)
    for (int i = 0; i < kWeightedCols / 16; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * i));
        const uint64_t same = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        d.Bits[i / 4] |= (~same & 0xFFFFu) << (16 * (i % 4));
    }
#else
    for (int i = 0; i < kWeightedCols; ++i)
        if (a[i] != b[i]) d.Bits[i / 64] |= uint64_t(1) << (i % 64);
#endif
    return d;
}

// Calls f(slot) for each differing slot from first on.
template <typename F>
void ForEachDifference(const Differences& d, int first, F&& f) {
    for (int w = 0; w < 2; ++w)
        for (uint64_t bits = d.Bits[w]; bits != 0; bits &= bits - 1) {
            const int slot = 64 * w + __builtin_ctzll(bits);
            if (slot >= first) f(slot);
        }
}

}  // namespace

// The walk is not where the jobs thought: they are dropped and the jobs go
// on from the creature after id.
void BrainAhead::Restart(World& world, CreatureId from) {
    CancelOutstanding();
    feedId_ = fetchCell_ = fetchRecord_ = BlueAfter(world, from);
    for (int i = 0; i < 4; ++i)
        fetchRecord_ = world.Pool.FetchAhead(fetchRecord_, offsetof(Creature, Effectors));
    for (int i = 0; i < 2; ++i) fetchCell_ = BlueAfter(world, fetchCell_);
}

void BrainAhead::Feed(World& world) {
    Creature& c = world[feedId_];
    if (c.Kind != kKindBlue) {
        feedId_ = kNoCreature;
        return;
    }
    // The lines the coming feeds read: records first, then their surroundings.
    fetchRecord_ = world.Pool.FetchAhead(fetchRecord_, offsetof(Creature, Effectors));
    if (fetchCell_ != kNoCreature) {
        PrefetchSurroundings(world, world[fetchCell_]);
        fetchCell_ = BlueAfter(world, fetchCell_);
    }
    Job& job = ring_[fed_ % kRing];
    job.Record = &c;
    job.Sigm = world.Set.Sigm;
    PredictReceptors(world, c, job.Senses);
    FetchNeighbours(world, c);
    job.Tag.store(Tag(fed_, kFed), std::memory_order_release);
    published_.store(++fed_, std::memory_order_release);
    feedId_ = BlueAfter(world, feedId_);
}

// True when the job's sums are there to use; a job no worker has begun is
// taken back instead.
bool BrainAhead::Claim(uint64_t seq) {
    Job& job = ring_[seq % kRing];
    uint64_t expected = Tag(seq, kFed);
    if (job.Tag.compare_exchange_strong(expected, Tag(seq, kFree), std::memory_order_acq_rel,
                                        std::memory_order_acquire))
        return false;
    for (int spins = 0; expected == Tag(seq, kTaken);
         expected = job.Tag.load(std::memory_order_acquire))
        Relax(spins);
    return expected == Tag(seq, kDone);
}

void BrainAhead::Release(uint64_t seq) {
    if (Claim(seq)) ring_[seq % kRing].Tag.store(Tag(seq, kFree), std::memory_order_relaxed);
}

void BrainAhead::ReleaseCurrent() {
    if (current_ == kNone) return;
    Release(current_);
    current_ = kNone;
}

void BrainAhead::CancelOutstanding() {
    for (uint64_t seq = next_; seq < fed_; ++seq) Release(seq);
    next_ = fed_;
}

void BrainAhead::Forget(const Creature& record) {
    if (!active_) return;
    if (current_ != kNone && ring_[current_ % kRing].Record == &record) ReleaseCurrent();
    for (uint64_t seq = next_; seq < fed_; ++seq) {
        Job& job = ring_[seq % kRing];
        if (job.Record != &record) continue;
        Release(seq);
        job.Record = nullptr;  // the walk, when it gets there, finds no job for it
    }
}

bool BrainAhead::Evaluate(World& world, Creature& c) {
    if (current_ == kNone) return false;
    const uint64_t seq = current_;
    Job& job = ring_[seq % kRing];
    const bool sigm = world.Set.Sigm;
    if (job.Record != &c || job.Sigm != sigm || !Claim(seq)) return false;

    PrefetchSurroundings(world, c);
    RefreshReceptors(world, c);
    int32_t sums[kDnaRows];
    std::memcpy(sums, job.Sums, sizeof sums);
    const Differences missed = Compare(c.Receptors, job.Senses);
    // A slot the prediction missed: its term in rows first..first+count-1 is
    // exchanged for the true one.
    auto correct = [&](int slot, int first, int count, const int8_t* weights, int stride) {
        ++corrected_;
        const int32_t x = c.Receptors[slot], guess = job.Senses[slot];
        for (int i = 0; i < count; ++i) {
            const int32_t w = weights[i * stride];
            sums[first + i] += Term(sigm, x, w) - Term(sigm, guess, w);
        }
    };

    const Settings& set = world.Set;
    if (set.MemOn && set.MemSteps > 0) {
        ForEachDifference(missed, 0, [&](int slot) {
            if (slot == kSlotRandom)
                correct(slot, 0, kMemoryCount, job.RandomWeights, 1);
            else
                correct(slot, 0, kMemoryCount, &c.Dna[0][slot], kDnaCols);
        });
        world.BrainLoad += int64_t(set.MemSteps) * StoreOutputs(c, sums, 0, kMemoryCount);
    }
    std::memcpy(c.Receptors, c.Effectors, kMemoryCount);

    const NeuronKernel& kernel = FastestKernel();
    (sigm ? kernel.SigmoidPart : kernel.LinearPart)(c.Receptors, job.NearWeights, kEffectorRows,
                                                     sums + kMemoryCount);
    ForEachDifference(missed, kPartCols, [&](int slot) {
        correct(slot, kMemoryCount, kEffectorRows, &c.Dna[kMemoryCount][slot], kDnaCols);
    });
    world.BrainLoad += StoreOutputs(c, sums + kMemoryCount, kMemoryCount, kEffectorRows);
    ChargeAndMove(world, c, ComputeStep(world, c));

    job.Tag.store(Tag(seq, kFree), std::memory_order_relaxed);
    current_ = kNone;
    ++used_;
    return true;
}

BrainPass::BrainPass(World& world, int kind) : world_(world) {
    if (kind != kKindBlue || !world.Ahead || !world.Set.DNA) return;
    ahead_ = world.Ahead.get();
    ahead_->BeginPass();
}

BrainPass::~BrainPass() {
    if (ahead_ != nullptr) ahead_->EndPass();
}

}  // namespace ambrel
