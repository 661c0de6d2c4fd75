/*
 * Saves a whole world into one file and loads it back, as checksummed sections cut into
 * independently compressed blocks. Saving lists the sections, splits them and lets workers
 * compress while the calling thread writes in order. Loading reads the file into memory, checks
 * its header and section table, and decodes into a staged World that is handed out only when every
 * check held; ApplyLoadedWorld then moves it into the live world, which a failed load never
 * touches. One macro list drives encoding, decoding and copying of the scalars, so its order is
 * the file's layout.
 */
#include "persistence/WorldFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "core/SafeFile.h"
#include "display/Views.h"
#include "persistence/ByteStream.h"
#include "persistence/GeneFile.h"

#ifndef AMBREL_VERSION
// Stored in the header for information; compatibility is decided by kWorldFormatVersion alone. A
// build that defines it must stay within kMaxVersionText bytes, or Parse refuses the files it
// writes.
#define AMBREL_VERSION "unknown"
#endif

namespace ambrel {
namespace {

// Eight characters without a terminator, so sizeof kMagic is exactly what is written and compared.
constexpr char kMagic[8] = {'A', 'M', 'B', 'R', 'E', 'L', '2', 'W'};
// Blocks are compressed and checked independently, so both directions use
// every core. Part of the format: a reader refuses larger blocks.
constexpr size_t kBlockBytes = size_t(1) << 20;
// Two uint32_t. These bytes count towards a section's stored size and are covered by its checksum.
constexpr size_t kBlockHeaderBytes = 8;     // raw size, stored size
// 4 + 4 + 8 + 8 + 4 + 4 bytes. The writer leaves exactly this gap before it knows the contents, so
// SectionHeader must always fill it.
constexpr size_t kSectionHeaderBytes = 32;  // tag, blocks, raw, stored, crc, header crc
// Bounds the length read from a file before any room is made for the text.
constexpr size_t kMaxVersionText = 256;
// The fastest levels keep a full world's save within a few times its raw write.
constexpr int kLevel = 1;

// A new field of Settings needs its place in the list below.
static_assert(sizeof(Settings) == 112);

// RETIRED(type) keeps the place of a field the world no longer has (a read
// depth of the settings reads, always 0 in a saved world).
// clang-format off
#define AMBREL_WORLD_SCALARS(X, RETIRED)                                                       \
    X(Params.GreenFuelInit) X(Params.GreenFuelLoss) X(Params.GreenAdd) X(Params.GreenChild)                \
    X(Params.RedFuelInit) X(Params.RedFuelLoss) X(Params.RedAdd) X(Params.RedChild) X(Params.StepPrice)       \
    X(Params.BrainPrice) X(Params.MaxAge) X(Params.MutationValue) X(Params.FFDiscount) X(Params.MemSteps)     \
    X(Params.KG) X(Params.KB) X(Params.FieldMask) X(Params.GreenInflow) X(Params.TotalInflow) X(Params.Bg)       \
    X(Params.Trace) X(Params.ShowAge) X(Params.ShowMass) X(Params.Two) X(Params.GreenOn) X(Params.Path)          \
    X(Params.Eaten) X(Params.Born) X(Params.OnlyBest) X(Params.GreenMove) X(Params.GreenBars)                 \
    X(Params.GreenNear) X(Params.GreenOnMarks) X(Params.PredatorOn) X(Params.MutateLoop) X(Params.Marks)      \
    X(Params.MarkErase) X(Params.Darvin) X(Params.DNA) X(Params.MemOn) X(Params.MemRecur) X(Params.NoDirect)     \
    X(Params.Rsfx) X(Params.Sigm) X(Params.RXY) X(Params.RRandom) X(Params.RTime) X(Params.RBg) X(Params.RNeig)     \
    X(Params.RFuel) X(Params.RSayListen) X(Params.ScaleAuto) X(Params.ImageScale)                          \
    X(Rand.Seed)                                                                               \
    X(KindStats[0].FuelSum) X(KindStats[0].CarnivoreFuelSum) X(KindStats[0].Head)              \
    X(KindStats[1].FuelSum) X(KindStats[1].CarnivoreFuelSum) X(KindStats[1].Head)              \
    X(LiveCount) X(BlueCount) X(BlueTotal) X(Iteration)                                        \
    X(Best) X(BestFF) X(BestLost) X(MaxAgeSeen) X(MaxFuelSeen) X(GenVersion)                   \
    X(BrainLoad) X(WanderX) X(WanderY) RETIRED(int32_t) X(FaceColor) X(FieldPictureMade)       \
    X(MassHistory) X(CarnHistory) X(BestFFHistory)                                             \
    X(StatX) X(BlueMassPeak) X(VScale) X(FrameSkip) X(TimerTicks) X(Painting)                  \
    X(PumpCounter) X(Current) X(WalkNext) X(DisplayedFrame)
// clang-format on

// The pictures of a world, in the order of their section.
template <typename W>
auto PicturesOf(W& w) {
    // The order here is the layout of PICT, and the table of sizes in DecodePictures must follow
    // it. As a template it serves the const world of a save and the mutable one of a load.
    auto& views = ViewsOf(w);
    return std::array{&w.Bg,          &w.Field, &w.DnaPicture, &views.FieldView, &views.GraphView,
                      &views.BestView};
}

// A run of bytes owned by someone else. Saving reads from it and loading writes to it, which is
// why Data is not const.
struct Piece {
    uint8_t* Data;
    size_t Size;
};

// Runs f(i) for i in [0, count) on up to eight threads, this one included.
// This thread tells tick the share of items done after each of its own.
template <typename F>
void ParallelFor(size_t count, F&& f, const std::function<void(double)>& tick = {}) {
    // hardware_concurrency may report 0, hence the floor of 1. Three items on sixteen cores give
    // min(3, 8, 16) = 3 threads: two started here and the caller.
    const size_t threads =
        std::min<size_t>({count, 8, std::max(1u, std::thread::hardware_concurrency())});
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    auto work = [&](bool caller) {
        // The atomic increment hands each index to exactly one thread, whatever the pace of the
        // others.
        for (size_t i = next++; i < count; i = next++) {
            f(i);
            const size_t finished = ++done;
            // Only the caller reports, so tick needs no locking of its own. The share counts the
            // items of all threads, and the last report can stay below 1 when another thread
            // finishes last.
            if (caller && tick) tick(double(finished) / double(count));
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work, false);
    work(true);
    // After the joins, everything f wrote is visible to the caller.
    for (std::thread& t : pool) t.join();
}

// Continues a checksum: pass 0 to start, or an earlier result to append more bytes. With size 0 it
// returns crc unchanged and never looks at data.
uint32_t Crc(uint32_t crc, const void* data, size_t size) {
    const auto* bytes = static_cast<const Bytef*>(data);
    while (size > 0) {
        const size_t n = std::min<size_t>(size, 1u << 30);
        crc = static_cast<uint32_t>(crc32_z(crc, bytes, n));
        bytes += n;
        size -= n;
    }
    return crc;
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// ---------------------------------------------------------------- saving

// One section to write: its bytes in pieces that the blocks never cross.
struct OutSection {
    // Exactly four characters, because SectionHeader copies four bytes; that is why "END " carries
    // a blank.
    std::string Tag;
    std::vector<uint8_t> Owned;  // the bytes, when they are not the world's own
    // They point into Owned or straight into the world, so the world must neither change nor go
    // away until the save is over.
    std::vector<Piece> Pieces;
};

struct OutBlock {
    // An index into the sections. Blocks of one section stand next to each other in the list,
    // which WriteInOrder relies on.
    size_t Section;
    const uint8_t* Raw;
    size_t RawSize;
    std::vector<uint8_t> Stored;  // block header and compressed bytes
    // Covers Stored as a whole, block header included, so that the writer can join these into the
    // section's checksum.
    uint32_t Crc = 0;
    // Set by the worker instead of throwing; the writer turns it into ENOMEM.
    bool Failed = false;
};

OutSection Owned(std::string tag, std::vector<uint8_t> bytes) {
    OutSection s{std::move(tag), std::move(bytes), {}};
    // The piece points to the vector's heap buffer, which stays where it is when the section is
    // moved. A copy of the section would still point into the original.
    s.Pieces.push_back({s.Owned.data(), s.Owned.size()});
    return s;
}

// Each member is written in list order at its size in memory, without names or padding. Reordering
// the list or changing a member's type therefore changes the format.
std::vector<uint8_t> EncodeScalars(const World& world) {
    ByteWriter out;
#define AMBREL_PUT(member) out.Put(world.member);
// A zero value takes the retired field's place, so the members after it keep their positions.
#define AMBREL_PUT_RETIRED(type) out.Put(type{});
    AMBREL_WORLD_SCALARS(AMBREL_PUT, AMBREL_PUT_RETIRED)
#undef AMBREL_PUT_RETIRED
#undef AMBREL_PUT
    out.Put(static_cast<uint8_t>(world.DefaultGene ? 1 : 0));
    // The gene goes out as the raw bytes of a Creature, which makes the layout of that struct part
    // of the format, as it is for RECS.
    if (world.DefaultGene) out.Put(*world.DefaultGene);
    return std::move(out.Bytes());
}

// Layout: the count of ids in use so far, the number of free ids, the free ids, then one previous
// and one next entry for each id below fresh. DecodePool derives the expected length from the
// first two numbers.
std::vector<uint8_t> EncodePool(const CreaturePool& pool) {
    ByteWriter out;
    const uint32_t fresh = pool.NextFresh();
    out.Put(fresh);
    out.Put(static_cast<uint32_t>(pool.FreeList().size()));
    out.PutBytes(pool.FreeList().data(), pool.FreeList().size() * sizeof(CreatureId));
    // An empty pool has no chunk yet, and so no entries.
    for (const auto* list : {&pool.PrevList(), &pool.NextList()})
        for (uint32_t id = 0; id < fresh; ++id)
            out.Put(id < list->size() ? (*list)[id] : kNoCreature);
    return std::move(out.Bytes());
}

std::vector<uint8_t> EncodePictures(const World& world) {
    ByteWriter out;
    for (const Picture* p : PicturesOf(world)) {
        // The size precedes the pixels, so the reader can check it before it resizes the picture.
        out.Put(static_cast<int32_t>(p->Width()));
        out.Put(static_cast<int32_t>(p->Height()));
        out.PutBytes(p->Words().data(), p->Words().size() * sizeof(uint32_t));
    }
    return std::move(out.Bytes());
}

// Records 1 .. NextFresh - 1 straight from the pool's chunks.
std::vector<Piece> RecordPieces(const CreaturePool& pool) {
    std::vector<Piece> pieces;
    const uint32_t fresh = pool.NextFresh();
    // Record 0 is skipped, and a piece ends at a chunk's edge because separate chunks need not be
    // adjacent in memory. With chunks of 1000 and fresh = 2500 the pieces hold ids 1..999,
    // 1000..1999 and 2000..2499.
    for (uint32_t first = 1; first < fresh;) {
        const uint32_t end =
            std::min<uint32_t>(fresh, (first / CreaturePool::kChunk + 1) * CreaturePool::kChunk);
        // The const_cast serves the shared Piece type: a save only reads through it, while
        // DecodeRecords uses the same pieces to fill a staged pool.
        pieces.push_back({const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(&pool[first])),
                          size_t(end - first) * sizeof(Creature)});
        first = end;
    }
    return pieces;
}

// Small sections are encoded into buffers of their own; GRID and RECS point into the world to
// spare a copy of the bulk.
std::vector<OutSection> WorldSections(const World& world, const std::vector<WorldSection>& extra) {
    std::vector<OutSection> sections;
    sections.push_back(Owned("WRLD", EncodeScalars(world)));
    sections.push_back(Owned("POOL", EncodePool(world.Pool)));
    sections.push_back(
        {"GRID",
         {},
         {{const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(world.GridData.data())),
           world.GridData.size() * sizeof(CreatureId)}}});
    sections.push_back(Owned("PICT", EncodePictures(world)));
    sections.push_back({"RECS", {}, RecordPieces(world.Pool)});
    // Every extra tag must differ from the others and from the engine's, since Parse refuses a
    // file that holds a tag twice.
    for (const WorldSection& s : extra) sections.push_back(Owned(s.Tag, s.Bytes));
    ByteWriter end;
    // Counted before END itself is added: five engine sections and two extras give 7, which is
    // also END's index. DecodeEnd compares the two.
    end.Put(static_cast<uint32_t>(sections.size()));
    sections.push_back(Owned("END ", std::move(end.Bytes())));
    return sections;
}

std::vector<OutBlock> SplitIntoBlocks(const std::vector<OutSection>& sections) {
    std::vector<OutBlock> blocks;
    for (size_t s = 0; s < sections.size(); ++s) {
        // Every piece starts a new block: one of 2.5 MiB gives blocks of 1, 1 and 0.5 MiB. An
        // empty piece gives none, and its section is still written as a bare header.
        for (const Piece& piece : sections[s].Pieces)
            for (size_t at = 0; at < piece.Size; at += kBlockBytes)
                blocks.push_back({s, piece.Data + at, std::min(kBlockBytes, piece.Size - at), {}});
    }
    return blocks;
}

// Compressed into the worker's scratch room, then kept at its own size, so
// that blocks waiting for the writer hold only their compressed bytes.
void CompressBlock(ZSTD_CCtx* context, std::vector<uint8_t>& scratch, OutBlock& block) {
    // The scratch room fits the bound of a full block, and no block is larger, so the compressor
    // has room for its worst case.
    const size_t bound = ZSTD_compressBound(block.RawSize);
    const size_t stored = ZSTD_compressCCtx(
        context, scratch.data(), std::min(bound, scratch.size()), block.Raw, block.RawSize, kLevel);
    if (ZSTD_isError(stored)) {
        block.Failed = true;
        return;
    }
    const uint32_t sizes[2] = {static_cast<uint32_t>(block.RawSize), static_cast<uint32_t>(stored)};
    // Caught here because an exception that leaves a thread's function ends the whole program.
    try {
        block.Stored.resize(kBlockHeaderBytes + stored);
    } catch (const std::bad_alloc&) {
        block.Failed = true;
        return;
    }
    std::memcpy(block.Stored.data(), sizes, sizeof sizes);
    std::memcpy(block.Stored.data() + kBlockHeaderBytes, scratch.data(), stored);
    // Taken over the block header too, so a damaged size is noticed as well as damaged data.
    block.Crc = Crc(0, block.Stored.data(), block.Stored.size());
}

// Writes at a given offset without moving the descriptor's own position, which lets a section's
// header be filled in after its blocks. Short writes continue where they stopped; the result is 0
// or an errno.
int WriteAt(int fd, const void* data, size_t size, off_t offset) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // Treated as a full disk, since retrying a write that makes no progress could loop
        // forever.
        if (n == 0) return ENOSPC;
        bytes += n;
        offset += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Magic, format version, length and text of the program version, then a checksum of all that. With
// the text "unknown" this is 8 + 4 + 4 + 7 + 4 = 27 bytes.
std::vector<uint8_t> FileHeader() {
    ByteWriter out;
    out.PutBytes(kMagic, sizeof kMagic);
    out.Put(kWorldFormatVersion);
    out.PutString(AMBREL_VERSION);
    out.Put(Crc(0, out.Bytes().data(), out.Bytes().size()));
    return std::move(out.Bytes());
}

std::vector<uint8_t> SectionHeader(const std::string& tag, uint32_t blocks, uint64_t raw,
                                   uint64_t stored, uint32_t crc) {
    ByteWriter out;
    out.PutBytes(tag.data(), 4);
    out.Put(blocks);
    out.Put(raw);
    out.Put(stored);
    out.Put(crc);
    // Covers the 28 bytes before it, so the reader can verify the sizes before it uses them.
    out.Put(Crc(0, out.Bytes().data(), out.Bytes().size()));
    return std::move(out.Bytes());
}

// Compresses on worker threads while this thread writes the finished blocks
// in order; each section's header is written last, into the room left for it.
class SectionWriter {
  public:
    // Keeps references only: the sections, the blocks and the progress callback must outlive the
    // writer.
    SectionWriter(std::vector<OutSection>& sections, std::vector<OutBlock>& blocks,
                  const WorldProgress& progress)
        : sections_(sections), blocks_(blocks), progress_(progress), done_(blocks.size()) {
        for (const OutBlock& b : blocks_) totalRaw_ += b.RawSize;
    }

    // 0, an errno, or ENOMEM when a block could not be compressed.
    int Write(int fd) {
        // The calling thread only writes, so up to eight workers run beside it.
        const size_t workers = std::min<size_t>(
            {blocks_.size(), 8, std::max(1u, std::thread::hardware_concurrency())});
        std::vector<std::thread> pool;
        for (size_t t = 0; t < workers; ++t) pool.emplace_back([this] { Compress(); });
        const int error = WriteInOrder(fd);
        // Matters after a write error: the workers finish the block in hand and leave the rest
        // alone. After a success no block is left to take.
        stop_ = true;
        for (std::thread& t : pool) t.join();
        return error;
    }

  private:
    void Compress() {
        // One context and one scratch buffer per worker, reused for each block it takes.
        ZSTD_CCtx* context = ZSTD_createCCtx();
        std::vector<uint8_t> scratch;
        try {
            scratch.resize(ZSTD_compressBound(kBlockBytes));
        } catch (const std::bad_alloc&) {
            // Without scratch room the worker goes on with a null context, as if the context could
            // not be created. It then marks its blocks failed; leaving them unmarked would keep
            // the writer waiting.
            ZSTD_freeCCtx(context);
            context = nullptr;
        }
        for (size_t i = next_++; i < blocks_.size() && !stop_; i = next_++) {
            if (context == nullptr)
                blocks_[i].Failed = true;
            else
                CompressBlock(context, scratch, blocks_[i]);
            {
                // Setting the flag under the mutex keeps the wake-up from slipping between the
                // writer's test and its sleep. It also makes the block's results visible to the
                // writer.
                std::lock_guard lock(mutex_);
                done_[i] = true;
            }
            ready_.notify_all();
        }
        ZSTD_freeCCtx(context);
    }

    void WaitFor(size_t i) {
        std::unique_lock lock(mutex_);
        // Blocks finish in any order, so the writer waits for one particular flag; a block that is
        // already done returns at once.
        ready_.wait(lock, [&] { return bool(done_[i]); });
    }

    // Lays the file out front to back while the blocks arrive. After a file header of 27 bytes,
    // the first section header gets offset 27 and its first block offset 59.
    int WriteInOrder(int fd) {
        const std::vector<uint8_t> header = FileHeader();
        if (int error = WriteAllBytes(fd, header.data(), header.size())) return error;
        off_t offset = off_t(header.size());
        size_t b = 0;
        uint64_t rawDone = 0;
        for (size_t s = 0; s < sections_.size(); ++s) {
            const off_t headerAt = offset;
            offset += kSectionHeaderBytes;
            uint64_t raw = 0, stored = 0;
            uint32_t crc = 0, count = 0;
            // b runs on across the sections and is not reset; a section without blocks passes
            // straight to its header with all counts zero.
            for (; b < blocks_.size() && blocks_[b].Section == s; ++b, ++count) {
                WaitFor(b);
                OutBlock& block = blocks_[b];
                if (block.Failed) return ENOMEM;
                if (int error = WriteAt(fd, block.Stored.data(), block.Stored.size(), offset))
                    return error;
                offset += off_t(block.Stored.size());
                // Joins the two checksums into that of the concatenated bytes without reading them
                // again, so the section's value equals one pass over all its stored blocks.
                crc = uint32_t(crc32_combine(crc, block.Crc, z_off_t(block.Stored.size())));
                raw += block.RawSize;
                stored += block.Stored.size();
                rawDone += block.RawSize;
                // The swap gives the memory back at once; clear() would keep the capacity until
                // the save ends.
                std::vector<uint8_t>().swap(block.Stored);
                // Measured in uncompressed bytes, because the compressed total is not known until
                // the end.
                if (progress_ && totalRaw_ > 0) progress_(double(rawDone) / double(totalRaw_));
            }
            const std::vector<uint8_t> head =
                SectionHeader(sections_[s].Tag, count, raw, stored, crc);
            // Only now are the counts and the checksum known, so the gap left at headerAt is
            // filled.
            if (int error = WriteAt(fd, head.data(), head.size(), headerAt)) return error;
        }
        return 0;
    }

    std::vector<OutSection>& sections_;
    std::vector<OutBlock>& blocks_;
    const WorldProgress& progress_;
    uint64_t totalRaw_ = 0;
    // The next block to compress; workers claim indices from it.
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    // Guards done_.
    std::mutex mutex_;
    std::condition_variable ready_;
    // One flag per block, set when it is ready to write or has failed.
    std::vector<char> done_;
};

// ---------------------------------------------------------------- loading

struct InSection {
    std::string Tag;
    uint32_t Blocks = 0;
    // Bytes after decompression, while Stored counts what follows the header in the file, block
    // headers included.
    uint64_t Raw = 0;
    uint64_t Stored = 0;
    uint32_t Crc = 0;
    uint64_t Offset = 0;  // of the header
    // Points into the FileReader's buffer and is valid only as long as the reader.
    const uint8_t* Data = nullptr;
};

struct InBlock {
    const uint8_t* Stored;  // block header included
    size_t StoredSize;
    size_t RawSize;
    // Where the block's decompressed bytes begin within the section; DecompressInto finds the
    // target piece from it.
    uint64_t RawOffset;
};

// Thrown inside the reader and turned into the message at its surface.
struct Refusal {
    std::string Message;
};

class FileReader {
  public:
    FileReader(std::string path) : path_(std::move(path)) {}

    Refusal NotAWorld() const { return {Quoted(path_) + " is not a world file"}; }
    Refusal Damaged(const std::string& where) const {
        return {Quoted(path_) + " is damaged (" + where + ")"};
    }
    Refusal Truncated(const std::string& where) const {
        return {Quoted(path_) + " is truncated (" + where + ")"};
    }
    static std::string Where(size_t index, const std::string& tag) {
        // Counted from 1 for the reader of the message: index 2 with tag GRID gives "section 3
        // GRID".
        return "section " + std::to_string(index + 1) + (tag.empty() ? "" : " " + tag);
    }

    // Brings the whole file into memory and reports the first half of the progress. Every path
    // closes the descriptor before it throws.
    void Read(const WorldProgress& progress) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw Refusal{FileErrorText(errno)};
        struct stat info;
        // Anything but a regular file is refused with EISDIR, directories and devices alike.
        int error = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EISDIR;
        if (error == 0) {
            // A big file of another kind is refused before it is read.
            uint8_t start[12];
            // pread leaves the file position at 0, so the loop below still reads from the
            // beginning. A failure here is passed over, and the file is then read as usual.
            const ssize_t n = ::pread(fd, start, sizeof start, 0);
            try {
                if (n >= 0) CheckIdentity(start, size_t(n));
            } catch (const Refusal&) {
                ::close(fd);
                throw;
            }
            try {
                bytes_.reset(new uint8_t[size_t(info.st_size) + 1]);
            } catch (const std::bad_alloc&) {
                ::close(fd);
                throw Refusal{"Not enough memory to load " + Quoted(path_)};
            }
            size_ = size_t(info.st_size);
            for (size_t at = 0; at < size_ && error == 0;) {
                // Portions of at most 64 MiB let the progress move during a large read.
                const ssize_t n =
                    ::read(fd, bytes_.get() + at, std::min<size_t>(size_ - at, 64 << 20));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) error = errno;
                // The smaller size makes Parse report a truncated file instead of reading bytes
                // that were never filled.
                if (n == 0) size_ = at;  // the file shrank while read
                if (n <= 0) break;
                at += size_t(n);
                if (progress) progress(0.5 * double(at) / double(size_));
            }
        }
        ::close(fd);
        if (error != 0) throw Refusal{FileErrorText(error)};
    }

    // The magic and the format version, which every format keeps in place.
    void CheckIdentity(const uint8_t* bytes, size_t size) const {
        // Runs on the first 12 bytes and again on the complete file. The version is judged before
        // any checksum, so a newer format gets its own message rather than being called damaged.
        ByteReader in(bytes, size);
        char magic[sizeof kMagic];
        if (!in.GetBytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
            throw NotAWorld();
        const uint32_t version = in.Get<uint32_t>();
        if (!in.Ok()) throw Truncated("its header");
        if (version > kWorldFormatVersion)
            throw Refusal{Quoted(path_) +
                          " was saved by a newer version of Ambrel2 (world file format " +
                          std::to_string(version) + "; this version reads format " +
                          std::to_string(kWorldFormatVersion) + " and older)"};
    }

    // The header and the table of sections; every length checked.
    void Parse() {
        CheckIdentity(bytes_.get(), size_);
        // Starts behind the magic and the version, 12 bytes that CheckIdentity has just found
        // present.
        ByteReader in(bytes_.get() + 12, size_ - std::min<size_t>(size_, 12));
        const uint32_t version = [&] {
            uint32_t v;
            std::memcpy(&v, bytes_.get() + 8, 4);
            return v;
        }();
        const uint32_t textSize = in.Get<uint32_t>();
        // A corrupt length is refused here, before resize could act on it.
        if (in.Ok() && textSize > kMaxVersionText) throw Damaged("its header");
        programVersion_.resize(in.Ok() ? textSize : 0);
        in.GetBytes(programVersion_.data(), programVersion_.size());
        // The bytes consumed so far, which are those the checksum covers: 23 for the text
        // "unknown", and 27 once the checksum itself is added.
        const size_t headerBytes = size_ - in.Left();
        const uint32_t crc = in.Get<uint32_t>();
        if (!in.Ok()) throw Truncated("its header");
        if (version == 0 || crc != Crc(0, bytes_.get(), headerBytes)) throw Damaged("its header");
        headerBytes_ = headerBytes + 4;

        // at never passes size_. The tests below subtract from size_ instead of adding to at,
        // because a huge Stored would make the sum wrap around.
        for (uint64_t at = headerBytes_;;) {
            const size_t index = sections_.size();
            if (at == size_)
                throw Truncated("it ends after " +
                                Where(index - 1, index ? sections_.back().Tag : ""));
            if (size_ - at < kSectionHeaderBytes) throw Truncated(Where(index, ""));
            InSection s = SectionAt(at, index);
            if (size_ - at - kSectionHeaderBytes < s.Stored) throw Truncated(Where(index, s.Tag));
            s.Data = bytes_.get() + at + kSectionHeaderBytes;
            at += kSectionHeaderBytes + s.Stored;
            // Section() returns the first match, so a second section of the same tag would be
            // silently ignored.
            for (const InSection& other : sections_)
                if (other.Tag == s.Tag) throw Damaged(Where(index, s.Tag) + " twice");
            sections_.push_back(s);
            // END closes the table, and the file must stop right behind it.
            if (s.Tag == "END ") {
                if (at != size_) throw Damaged("bytes after its end");
                break;
            }
        }
    }

    // Needs kSectionHeaderBytes readable at that offset, which Parse has checked.
    InSection SectionAt(uint64_t at, size_t index) const {
        ByteReader in(bytes_.get() + at, kSectionHeaderBytes);
        InSection s;
        s.Tag.resize(4);
        in.GetBytes(s.Tag.data(), 4);
        s.Blocks = in.Get<uint32_t>();
        s.Raw = in.Get<uint64_t>();
        s.Stored = in.Get<uint64_t>();
        s.Crc = in.Get<uint32_t>();
        const uint32_t headerCrc = in.Get<uint32_t>();
        // Verified before any field is used. The message gives only the position, since the tag
        // may be damaged itself.
        if (headerCrc != Crc(0, bytes_.get() + at, kSectionHeaderBytes - 4))
            throw Damaged(Where(index, ""));
        s.Offset = at;
        return s;
    }

    const InSection& Section(const std::string& tag) const {
        for (const InSection& s : sections_)
            if (s.Tag == tag) return s;
        throw Refusal{Quoted(path_) + " does not hold a whole world (no section " + tag + ")"};
    }
    // Works by address, so s must be an element of sections_ and not a copy.
    size_t IndexOf(const InSection& s) const { return size_t(&s - sections_.data()); }

    // The blocks of a section, their sizes checked against the section's.
    std::vector<InBlock> Blocks(const InSection& s) const {
        std::vector<InBlock> blocks;
        const uint8_t* at = s.Data;
        const uint8_t* end = s.Data + s.Stored;
        uint64_t raw = 0;
        for (uint32_t b = 0; b < s.Blocks; ++b) {
            uint32_t sizes[2];
            if (size_t(end - at) < sizeof sizes) throw Damaged(Where(IndexOf(s), s.Tag));
            std::memcpy(sizes, at, sizeof sizes);
            // The test above ensured room for the block header, so this subtraction cannot wrap.
            if (sizes[0] > kBlockBytes || size_t(end - at) - kBlockHeaderBytes < sizes[1])
                throw Damaged(Where(IndexOf(s), s.Tag));
            blocks.push_back({at, kBlockHeaderBytes + sizes[1], sizes[0], raw});
            raw += sizes[0];
            at += kBlockHeaderBytes + sizes[1];
        }
        // The blocks must use up the stored bytes exactly and add up to the section's raw size; a
        // gap or a surplus counts as damage.
        if (at != end || raw != s.Raw) throw Damaged(Where(IndexOf(s), s.Tag));
        return blocks;
    }

    // Checks and decompresses the section into pieces that hold exactly its
    // raw bytes.
    void Decode(const InSection& s, const std::vector<Piece>& pieces,
                const std::function<void(double)>& tick = {}) const {
        uint64_t room = 0;
        for (const Piece& p : pieces) room += p.Size;
        // The caller sized the pieces from parts of the world decoded earlier, so a mismatch means
        // that the sections do not belong together.
        if (room != s.Raw)
            throw Refusal{Quoted(path_) + " does not hold a whole world (" +
                          Where(IndexOf(s), s.Tag) + " has the wrong size)"};
        const std::vector<InBlock> blocks = Blocks(s);
        std::vector<uint32_t> crcs(blocks.size());
        std::atomic<bool> failed{false};
        ParallelFor(
            blocks.size(),
            [&](size_t i) {
                // Created once per thread and reused for its later blocks, then freed when the
                // thread ends.
                thread_local std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(
                    ZSTD_createDCtx(), ZSTD_freeDCtx);
                const InBlock& b = blocks[i];
                // Each thread writes only the elements of its own blocks, so crcs needs no lock.
                crcs[i] = Crc(0, b.Stored, b.StoredSize);
                if (!context || !DecompressInto(context.get(), b, pieces)) failed = true;
            },
            tick);
        uint32_t crc = 0;
        // Joined in block order after all threads are done, because the result depends on the
        // order.
        for (size_t i = 0; i < blocks.size(); ++i)
            crc = uint32_t(crc32_combine(crc, crcs[i], z_off_t(blocks[i].StoredSize)));
        // Judged only after the blocks were decompressed, so the pieces may already hold bad
        // bytes. A caller must discard them when this throws, as ReadWorldFile does with its
        // staged world.
        if (crc != s.Crc || failed) throw Damaged(Where(IndexOf(s), s.Tag));
    }

    std::vector<uint8_t> Decode(const InSection& s) const {
        std::vector<uint8_t> bytes;
        try {
            bytes.resize(s.Raw);
        } catch (const std::exception&) {
            throw Damaged(Where(IndexOf(s), s.Tag));
        }
        Decode(s, {{bytes.data(), bytes.size()}});
        return bytes;
    }

    const std::string& Path() const { return path_; }
    const std::string& ProgramVersion() const { return programVersion_; }
    const std::vector<InSection>& Sections() const { return sections_; }
    uint64_t HeaderBytes() const { return headerBytes_; }

  private:
    // A block lands straight in its piece; one that straddles two goes
    // through a buffer.
    static bool DecompressInto(ZSTD_DCtx* context, const InBlock& b,
                               const std::vector<Piece>& pieces) {
        const uint8_t* src = b.Stored + kBlockHeaderBytes;
        const size_t srcSize = b.StoredSize - kBlockHeaderBytes;
        uint64_t start = 0;
        size_t p = 0;
        // Finds the piece in which the block begins; start is that piece's offset within the
        // section.
        while (p < pieces.size() && start + pieces[p].Size <= b.RawOffset)
            start += pieces[p++].Size;
        if (p < pieces.size() && b.RawOffset + b.RawSize <= start + pieces[p].Size) {
            const size_t n = ZSTD_decompressDCtx(context, pieces[p].Data + (b.RawOffset - start),
                                                 b.RawSize, src, srcSize);
            return !ZSTD_isError(n) && n == b.RawSize;
        }
        std::vector<uint8_t> buffer(b.RawSize);
        const size_t n = ZSTD_decompressDCtx(context, buffer.data(), b.RawSize, src, srcSize);
        if (ZSTD_isError(n) || n != b.RawSize) return false;
        // Pieces of 600 and 1000 bytes with a block of 300 at offset 500: the first turn copies
        // 100 bytes to position 500 of the first piece, the second copies 200 to the start of the
        // next.
        for (size_t done = 0; done < b.RawSize && p < pieces.size(); start += pieces[p++].Size) {
            const size_t from = size_t(b.RawOffset + done - start);
            const size_t take = std::min(pieces[p].Size - from, b.RawSize - done);
            std::memcpy(pieces[p].Data + from, buffer.data() + done, take);
            done += take;
        }
        return true;
    }

    std::string path_;
    // The whole file; the Data pointers of the sections lead into it.
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
    uint64_t headerBytes_ = 0;
    std::string programVersion_;
    std::vector<InSection> sections_;
};

bool ValidMask(int32_t mask) {
    // Each is a power of two less one, so that & wraps a coordinate around a field of 32 to 512
    // cells.
    return mask == 31 || mask == 63 || mask == 127 || mask == 255 || mask == 511;
}

// What a world file holds must be a world the engine can run: every index
// inside the pool, every list a chain of records of its kind, every picture
// of its size. A file that passed its checksums fails here only when it was
// made by hand.
class WorldCheck {
  public:
    // Follows the staged world while it is filled. Pool must run before Lists, which needs free_.
    WorldCheck(World& w, const FileReader& file) : w_(w), file_(file) {}

    void Scalars() const {
        const World& w = w_;
        // Comes before the pictures and the grid are looked at, since FieldMask sets the expected
        // picture size and the bounds of the loops in Lists.
        Require(ValidMask(w.Params.FieldMask) && w.StatX >= 0 && w.StatX < kGraphColumns &&
                    w.Params.MemSteps >= 0 && w.Params.MemSteps <= 256 && w.DefaultGene,
                "WRLD");
    }

    void Pool(uint32_t fresh, const std::vector<CreatureId>& freeList) {
        free_.assign(fresh, false);
        for (CreatureId id : freeList) {
            // The range is tested before free_ is indexed; an id listed twice fails at its second
            // mention.
            Require(id != kNoCreature && id < fresh && !free_[id], "POOL");
            free_[id] = true;
        }
    }

    void Records() const {
        const CreaturePool& pool = w_.Pool;
        // Covers every record below NextFresh, free ones included.
        for (CreatureId id = 1; id < pool.NextFresh(); ++id) {
            const Creature& c = pool[id];
            Require(c.Kind <= 1 && c.CellX >= 0 && c.CellX < kGridSide && c.CellY >= 0 &&
                        c.CellY < kGridSide && c.Next < pool.NextFresh(),
                    "RECS");
        }
    }

    void Lists() const {
        const uint32_t fresh = w_.Pool.NextFresh();
        for (CreatureId id : {w_.Best, w_.Current, w_.WalkNext}) Require(id < fresh, "WRLD");
        for (int kind = 0; kind < 2; ++kind) {
            uint32_t steps = 0;
            for (CreatureId id = w_.KindStats[kind].Head; id != kNoCreature; id = w_[id].Next) {
                // The order matters: id is proved in range before it is used as an index. The step
                // count ends a list that loops: with fresh = 4 only ids 1 to 3 exist, so a fourth
                // step fails.
                Require(id < fresh && !free_[id] && w_[id].Kind == kind && ++steps < fresh, "RECS");
            }
        }
        // Only the field's square is ever read; cells outside it may keep what
        // an earlier, larger field left there.
        const int side = w_.Params.FieldMask + 1;
        for (int kind = 0; kind < 2; ++kind)
            for (int x = 0; x < side; ++x)
                for (int y = 0; y < side; ++y) Require(w_.Grid(kind, x, y) < fresh, "GRID");
    }

    void Require(bool holds, const char* tag) const {
        if (!holds)
            throw Refusal{Quoted(file_.Path()) + " does not hold a whole world (section " + tag +
                          " is inconsistent)"};
    }

  private:
    World& w_;
    const FileReader& file_;
    // One flag per id, filled by Pool() and read by Lists().
    std::vector<bool> free_;
};

void DecodeScalars(const FileReader& file, World& w, WorldCheck& check) {
    const std::vector<uint8_t> bytes = file.Decode(file.Section("WRLD"));
    ByteReader in(bytes);
// A short section yields zeros here and is refused by the single Finished() test below.
#define AMBREL_GET(member) in.Into(w.member);
// Reads the retired value and drops it, to stay in step with the members that follow.
#define AMBREL_SKIP_RETIRED(type) \
    {                             \
        type retired{};           \
        in.Into(retired);         \
    }
    AMBREL_WORLD_SCALARS(AMBREL_GET, AMBREL_SKIP_RETIRED)
#undef AMBREL_SKIP_RETIRED
#undef AMBREL_GET
    bool hasGene = false;
    in.Into(hasGene);
    if (hasGene) {
        w.DefaultGene = std::make_unique<Creature>();
        in.Into(*w.DefaultGene);
    } else {
        w.DefaultGene.reset();
    }
    // Leftover bytes are refused too, so a section written from a longer list does not pass.
    check.Require(in.Finished(), "WRLD");
    check.Scalars();
}

void DecodePool(const FileReader& file, World& w, WorldCheck& check) {
    const std::vector<uint8_t> bytes = file.Decode(file.Section("POOL"));
    ByteReader in(bytes);
    const uint32_t fresh = in.Get<uint32_t>();
    const uint32_t freeCount = in.Get<uint32_t>();
    // The two counts are held against the bytes present before any vector is sized by them. For
    // fresh = 5 and two free ids, 2 + 2 * 5 = 12 ids must follow.
    check.Require(in.Ok() && fresh >= 1 && freeCount < fresh &&
                      in.Left() == (size_t(freeCount) + 2 * size_t(fresh)) * sizeof(CreatureId),
                  "POOL");
    std::vector<CreatureId> freeList(freeCount), prev(fresh), next(fresh);
    in.GetBytes(freeList.data(), freeList.size() * sizeof(CreatureId));
    in.GetBytes(prev.data(), prev.size() * sizeof(CreatureId));
    in.GetBytes(next.data(), next.size() * sizeof(CreatureId));
    for (CreatureId id : prev) check.Require(id < fresh, "POOL");
    for (CreatureId id : next) check.Require(id < fresh, "POOL");
    // Runs before freeList is moved away in the next step.
    check.Pool(fresh, freeList);
    w.Pool.Restore(fresh, std::move(freeList), prev, next);
}

void DecodePictures(const FileReader& file, World& w, WorldCheck& check) {
    const std::vector<uint8_t> bytes = file.Decode(file.Section("PICT"));
    ByteReader in(bytes);
    const int side = w.Params.FieldMask + 1;
    // In the order of PicturesOf. -1 marks the background, whose size is free up to 32768 on each
    // side; the others must match exactly.
    const std::pair<int, int> sizes[] = {{-1, -1},
                                         {side, side},
                                         {kBrainPictureWidth, kBrainPictureHeight},
                                         {kViewSide, kViewSide},
                                         {kGraphWidth, kGraphHeight},
                                         {kBestViewWidth, kBestViewHeight}};
    size_t i = 0;
    for (Picture* p : PicturesOf(w)) {
        const int32_t width = in.Get<int32_t>();
        const int32_t height = in.Get<int32_t>();
        const auto [wantW, wantH] = sizes[i++];
        const bool fits = wantW < 0
                              ? width >= 0 && height >= 0 && width <= 1 << 15 && height <= 1 << 15
                              : width == wantW && height == wantH;
        // Tested before Reset, so a picture is never sized for pixels that the section does not
        // hold.
        check.Require(in.Ok() && fits && in.Left() / 4 >= size_t(width) * size_t(height), "PICT");
        p->Reset(width, height);
        in.GetBytes(p->Words().data(), p->Words().size() * sizeof(uint32_t));
    }
    check.Require(in.Finished(), "PICT");
}

// The bulk of a load: its share of the progress runs from 0.6 to 1.
void DecodeRecords(const FileReader& file, World& w, const WorldProgress& progress) {
    // The pool must be restored already, because its NextFresh decides how many records are
    // expected. They are decompressed into the pool's chunks with no copy between.
    std::vector<Piece> pieces = RecordPieces(w.Pool);
    std::function<void(double)> tick;
    // Half of the records done reports 0.6 + 0.4 * 0.5 = 0.8.
    if (progress) tick = [&](double done) { progress(0.6 + 0.4 * done); };
    file.Decode(file.Section("RECS"), pieces, tick);
}

void DecodeEnd(const FileReader& file) {
    const InSection& end = file.Section("END ");
    const std::vector<uint8_t> bytes = file.Decode(end);
    ByteReader in(bytes);
    const uint32_t count = in.Get<uint32_t>();
    // The stored count must equal END's own position, so a section added or removed along the way
    // is noticed.
    if (!in.Finished() || count != file.IndexOf(end))
        throw file.Damaged(FileReader::Where(file.IndexOf(end), end.Tag));
}

}  // namespace

// Returns an empty string on success and otherwise the message to show. The world must stay
// unchanged during the call, since the workers compress GRID and RECS directly from it.
std::string SaveWorldFile(const World& world, const std::string& path,
                          const std::vector<WorldSection>& extra, const WorldProgress& progress) {
    std::vector<OutSection> sections;
    std::vector<OutBlock> blocks;
    try {
        sections = WorldSections(world, extra);
        blocks = SplitIntoBlocks(sections);
    } catch (const std::bad_alloc&) {
        return "Not enough memory to save " + Quoted(path);
    }
    const int error = WriteFileAtomically(
        path, [&](int fd) { return SectionWriter(sections, blocks, progress).Write(fd); });
    if (error == ENOMEM) return "Not enough memory to save " + Quoted(path);
    return error == 0 ? std::string() : FileErrorText(error);
}

LoadedWorld::LoadedWorld() = default;
LoadedWorld::~LoadedWorld() = default;

// Null when the file held no such section. The pointer leads into this object and must not outlive
// it.
const std::vector<uint8_t>* LoadedWorld::Extra(std::string_view tag) const {
    auto it = extra_.find(tag);
    return it == extra_.end() ? nullptr : &it->second;
}

std::unique_ptr<LoadedWorld> ReadWorldFile(const std::string& path, std::string& error,
                                           const WorldProgress& progress) {
    error.clear();
    try {
        FileReader file(path);
        file.Read(progress);
        file.Parse();
        auto loaded = std::make_unique<LoadedWorld>();
        loaded->staged_ = std::make_unique<World>();
        World& w = *loaded->staged_;
        WorldCheck check(w, file);
        // Checked first, so that an incomplete set of sections is refused before the large ones
        // are decoded.
        DecodeEnd(file);
        // The order is required: the scalars supply FieldMask for the pictures, and the pool sizes
        // the records.
        DecodeScalars(file, w, check);
        DecodePool(file, w, check);
        file.Decode(file.Section("GRID"), {{reinterpret_cast<uint8_t*>(w.GridData.data()),
                                            w.GridData.size() * sizeof(CreatureId)}});
        DecodePictures(file, w, check);
        if (progress) progress(0.6);
        DecodeRecords(file, w, progress);
        check.Records();
        // Comes last, as it follows links through scalars, pool, records and grid together.
        check.Lists();
        static const std::string kEngineTags[] = {"WRLD", "POOL", "GRID", "PICT", "RECS", "END "};
        // Sections the engine does not know are kept as they are and can be fetched through
        // Extra().
        for (const InSection& s : file.Sections())
            if (std::find(std::begin(kEngineTags), std::end(kEngineTags), s.Tag) ==
                std::end(kEngineTags))
                loaded->extra_[s.Tag] = file.Decode(s);
        loaded->ProgramVersion = file.ProgramVersion();
        if (progress) progress(1.0);
        return loaded;
    } catch (const Refusal& refusal) {
        error = refusal.Message;
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to load " + Quoted(path);
    }
    return nullptr;
}

// Can be used once per LoadedWorld, because the staged world is taken apart. The extras and
// ProgramVersion stay available afterwards.
void ApplyLoadedWorld(World& world, LoadedWorld& loaded) {
    World& from = *loaded.staged_;
// Expands the list that the file uses, so a scalar added there is copied here as well.
#define AMBREL_COPY(member) world.member = from.member;
#define AMBREL_NO_COPY(type)
    AMBREL_WORLD_SCALARS(AMBREL_COPY, AMBREL_NO_COPY)
#undef AMBREL_NO_COPY
#undef AMBREL_COPY
    world.DefaultGene = std::move(from.DefaultGene);
    world.Pool = std::move(from.Pool);
    // Trades the buffers instead of copying; the old grid goes away with the staged world below.
    world.GridData.swap(from.GridData);
    auto to = PicturesOf(world);
    auto source = PicturesOf(from);
    for (size_t i = 0; i < to.size(); ++i) *to[i] = std::move(*source[i]);
    loaded.staged_.reset();
}

// Checks the header and the section table but decompresses nothing, so damage inside a block goes
// unnoticed here. On a refusal the caller's list and headerBytes keep their old values.
bool ListWorldFileSections(const std::string& path, std::vector<WorldFileSectionInfo>& sections,
                           uint64_t& headerBytes, std::string& error) {
    try {
        FileReader file(path);
        file.Read({});
        file.Parse();
        sections.clear();
        for (const InSection& s : file.Sections())
            sections.push_back({s.Tag, s.Offset, kSectionHeaderBytes, s.Stored, s.Raw});
        headerBytes = file.HeaderBytes();
        return true;
    } catch (const Refusal& refusal) {
        error = refusal.Message;
        return false;
    }
}

}  // namespace ambrel
