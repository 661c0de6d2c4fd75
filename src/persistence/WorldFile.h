#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "world/World.h"

namespace ambrel {

// A world file: a header (magic, format version, program version), then
// sections, each with its length and a checksum, their bytes compressed with
// zstd. It holds every piece of state that the next frame and the views read.
inline constexpr uint32_t kWorldFormatVersion = 1;
inline const char* const kWorldFileSuffix = ".a2w";

// A section that a layer above the engine adds: the control model's controls,
// the runner's clock. Tags are four characters.
struct WorldSection {
    std::string Tag;
    std::vector<uint8_t> Bytes;
};

// Told the share done so far, 0 to 1, on the thread that saves or loads.
using WorldProgress = std::function<void(double)>;

// Writes the world and the extra sections beside the target and renames the
// result over it, so a failed save leaves the previous file whole. Returns
// the message of a failure, or an empty string.
std::string SaveWorldFile(const World& world, const std::string& path,
                          const std::vector<WorldSection>& extra,
                          const WorldProgress& progress = {});

// A world read and checked whole, not yet applied to any world.
class LoadedWorld {
  public:
    LoadedWorld();
    ~LoadedWorld();
    // The bytes of an extra section, or nullptr when the file has none.
    const std::vector<uint8_t>* Extra(std::string_view tag) const;
    std::string ProgramVersion;

  private:
    friend std::unique_ptr<LoadedWorld> ReadWorldFile(const std::string&, std::string&,
                                                      const WorldProgress&);
    friend void ApplyLoadedWorld(World&, LoadedWorld&);
    std::unique_ptr<World> staged_;
    std::map<std::string, std::vector<uint8_t>, std::less<>> extra_;
};

// Reads and checks the whole file. On any fault returns nullptr and the
// message in error; nothing outside the result is touched either way.
std::unique_ptr<LoadedWorld> ReadWorldFile(const std::string& path, std::string& error,
                                           const WorldProgress& progress = {});
// Replaces the world's whole state by the loaded one (which is used up).
// The world's folder, front end and decoder stay.
void ApplyLoadedWorld(World& world, LoadedWorld& loaded);

// Where each section lies in a file, for tools and tests.
struct WorldFileSectionInfo {
    std::string Tag;
    uint64_t Offset = 0;       // of its header
    uint64_t HeaderBytes = 0;  // its header
    uint64_t StoredBytes = 0;  // the compressed blocks after the header
    uint64_t RawBytes = 0;
};
// The header's size in headerBytes; false with a message for a file that is
// no readable world file.
bool ListWorldFileSections(const std::string& path, std::vector<WorldFileSectionInfo>& sections,
                           uint64_t& headerBytes, std::string& error);

}  // namespace ambrel
