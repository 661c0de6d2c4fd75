// Any bytes as the gene file: loaded at start-up, then saved back.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "persistence/GeneFile.h"
#include "world/Store.h"

namespace {

// Made once and never destroyed, so that the exit handler can still name it.
const std::string& Folder() {
    static const std::string* folder = [] {
        // In memory where possible: every save syncs its file.
        char shm[] = "/dev/shm/ambrel2-fuzz-gene-XXXXXX";
        char tmp[] = "/tmp/ambrel2-fuzz-gene-XXXXXX";
        const char* made = mkdtemp(shm);
        if (made == nullptr) made = mkdtemp(tmp);
        auto* name = new std::string(made);
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return name;
    }();
    return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/" + ambrel::kGeneFileName;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    static ambrel::World* world = [] {
        auto* w = new ambrel::World;
        w->WorkDir = Folder();
        return w;
    }();
    world->BestFF = 0.0f;
    if (!ambrel::LoadGene(*world, ambrel::kGeneFileName, true)) return 0;
    // A record that loads leaves the selection state finite and can be saved.
    if (!std::isfinite(world->BestFF)) __builtin_trap();
    const ambrel::CreatureId id = ambrel::AllocateCreature(*world);
    std::memcpy(&(*world)[id], world->DefaultGene.get(), sizeof(ambrel::Creature));
    // As creation does: the stored cells and links carry no meaning.
    ambrel::Creature& c = (*world)[id];
    c.Kind = ambrel::kKindBlue;
    c.CellX = c.CellY = 0;
    c.Next = ambrel::kNoCreature;
    ambrel::InsertCreature(*world, id);
    ++world->BlueCount;
    world->Best = id;
    ambrel::SaveGene(*world);
    ambrel::ClearWorld(*world);
    world->Best = ambrel::kNoCreature;
    return 0;
}
