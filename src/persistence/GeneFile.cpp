#include "persistence/GeneFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/NumberText.h"
#include "core/SafeFile.h"
#include "display/BestView.h"

namespace ambrel {
namespace {

bool Report(World& world, int error) {
    world.Front->ShowMessage(FileErrorText(error));
    return false;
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

int ReadRecord(const std::string& path, Creature& record) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    return CloseAfter(fd, ReadAll(fd, &record, sizeof record));
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The text that refuses a record whose numbers would poison the world (an
// infinite fitness threshold never lets a save happen again), or empty.
std::string InvalidRecord(const Creature& gene, const std::string& prefix) {
    const std::pair<const char*, float> floats[] = {
        {"Fuel", gene.Fuel}, {"X", gene.X}, {"Y", gene.Y}, {"Carnivory", gene.Carnivory}};
    for (const auto& [name, value] : floats)
        if (!std::isfinite(value)) return prefix + name + " is not a finite number";
    if (!std::isfinite(static_cast<float>(Fitness(gene))))
        return prefix + "its fitness (Age x Fuel) is beyond the range of a float";
    return {};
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
    // A record that no load would accept is not written over a good file.
    if (const std::string invalid = InvalidRecord(record, "Best gene not saved: ");
        !invalid.empty()) {
        world.Front->ShowMessage(invalid);
        return false;
    }
    if (const int error = WriteFileAtomically(world.PathOf(kGeneFileName), &record, sizeof record))
        return Report(world, error);
    if (!LoadGene(world, kGeneFileName, false)) return false;
    ++world.GenVersion;
    world.Front->Show(Readout::GeneVersion, FormatInt(world.GenVersion));
    return true;
}

bool LoadGene(World& world, const std::string& fileName, bool explicitLoad) {
    const std::string path = world.PathOf(fileName);
    // A save killed between writing and renaming leaves a temporary that
    // nothing else would ever remove; start-up and the load button sweep them.
    if (explicitLoad) RemoveStaleTemporaries(path);
    if (!IsRegularFile(path)) return true;
    auto gene = std::make_unique<Creature>();
    if (const int error = ReadRecord(path, *gene)) return Report(world, error);
    if (const std::string invalid = InvalidRecord(*gene, "Invalid gene file '" + fileName + "': ");
        !invalid.empty()) {
        world.Front->ShowMessage(invalid);
        return false;
    }

    const double fitness = Fitness(*gene);
    if (fitness > world.BestFF) world.BestFF = static_cast<float>(fitness);
    gene->Age = 0;
    gene->Fuel = 0.0f;
    RaiseTags(*gene);
    world.DefaultGene = std::move(gene);

    world.Front->Show(Readout::Fitness, FormatGrouped(world.BestFF));
    if (explicitLoad) {
        world.GenVersion = 1;
        world.Front->Show(Readout::GeneVersion, "1");
    }
    ShowBest(world);
    return true;
}

}  // namespace ambrel
