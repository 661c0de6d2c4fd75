#include "persistence/GeneFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/NumberText.h"
#include "display/BestView.h"

namespace ambrel {

std::string FileErrorText(int error) {
    switch (error) {
        case kEndOfFile:
            return "Read beyond end of file";
        case ENOENT:
            return "File not found";
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL:
        case ELOOP:
            return "Invalid filename";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return "File access denied";
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "Disk full";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "I/O error %d", error);
            return text;
        }
    }
}

namespace {

bool Report(World& world, int error) {
    world.Window->ShowMessage(FileErrorText(error));
    return false;
}

// 0 when all bytes went out, otherwise the error. A write that makes no
// progress without an errno means the device is full.
int WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// 0 when the whole block was read, kEndOfFile when the file ended first.
int ReadAll(int fd, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return kEndOfFile;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Closes fd in every case; the first error wins.
int CloseAfter(int fd, int error) {
    const int closed = ::close(fd);
    if (error == 0 && closed != 0) error = errno;
    return error;
}

// Unique per process and save, so that worlds saving into the same folder
// from several threads never share a temporary file.
std::string TemporaryBeside(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Writes the record beside the target and renames it over the target, so a
// failed save leaves the previous gene file whole.
int WriteRecordAtomically(const std::string& path, const Creature& record) {
    const std::string temporary = TemporaryBeside(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int error = WriteAll(fd, &record, sizeof record);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    error = CloseAfter(fd, error);
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

int ReadRecord(const std::string& path, Creature& record) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    return CloseAfter(fd, ReadAll(fd, &record, sizeof record));
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Loaded weights count as fresh for the mutation of new creatures.
void RaiseTags(Creature& gene) {
    for (auto& row : gene.DnaTag)
        for (uint8_t& tag : row)
            tag = static_cast<uint8_t>(std::min(120, int{static_cast<int8_t>(tag)} + 10));
}

}  // namespace

bool SaveGene(World& world) {
    if (world.Best == kNoCreature) return true;
    Creature record = world[world.Best];
    record.Next = kNoCreature;  // a pool index means nothing outside this run
    if (const int error = WriteRecordAtomically(world.PathOf(kGeneFileName), record))
        return Report(world, error);
    if (!LoadGene(world, kGeneFileName, false)) return false;
    ++world.GenVersion;
    world.Window->SetLabel("laGenVersion", FormatInt(world.GenVersion));
    return true;
}

bool LoadGene(World& world, const std::string& fileName, bool explicitLoad) {
    const std::string path = world.PathOf(fileName);
    if (!IsRegularFile(path)) return true;
    auto gene = std::make_unique<Creature>();
    if (const int error = ReadRecord(path, *gene)) return Report(world, error);

    const double fitness = Fitness(*gene);
    if (fitness > world.BestFF) world.BestFF = static_cast<float>(fitness);
    gene->Age = 0;
    gene->Fuel = 0.0f;
    RaiseTags(*gene);
    world.DefaultGene = std::move(gene);

    world.Window->SetLabel("laFF", FormatGrouped(world.BestFF));
    if (explicitLoad) {
        world.GenVersion = 1;
        world.Window->SetLabel("laGenVersion", "1");
    }
    ShowBest(world);
    return true;
}

}  // namespace ambrel
