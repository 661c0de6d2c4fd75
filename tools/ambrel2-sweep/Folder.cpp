/*
 * Keeps a sweep's state on disk: the stored definition, the pictures its runs share and one folder
 * per run. A new sweep gets its folders and pictures first and sweep.json last, so the presence of
 * that file decides whether later calls create a sweep or compare against the stored one. Files
 * are replaced through a rename, which lets other processes read the folder meanwhile. Bad input
 * surfaces as SweepError and failed file access as SweepFailure.
 */
#include "Folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ambrel::sweep {

fs::path SweepFolder::Run(int64_t run, int64_t runCount) const {
    int width = 4;
    // Names grow with the run count so that they sort in run order: 10000 runs end at 9999 and fit
    // four digits, 10001 runs need five. Callers must pass the whole sweep's count, or the same
    // run gets another folder name.
    for (int64_t n = 10000; n < runCount; n *= 10) ++width;
    char name[32];
    std::snprintf(name, sizeof name, "%0*lld", width, static_cast<long long>(run));
    return Root / "runs" / name;
}

void WriteFileAtomically(const fs::path& path, const std::string& content) {
    // The temporary file lies beside its target, since rename cannot cross file systems, and the
    // process id keeps two writing processes on one machine apart.
    const fs::path temporary = path.string() + ".tmp" + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw SweepFailure("cannot write '" + temporary.string() + "': " + std::strerror(errno));
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        // A signal that arrives before anything was written is no error; the same bytes are tried
        // again. A short write just advances the offset below.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The reason is saved first because close and unlink may overwrite errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            throw SweepFailure("cannot write '" + temporary.string() + "': " + why);
        }
        written += size_t(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file. close stands first in the condition so that it runs even when the sync
    // failed.
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw SweepFailure("cannot write '" + path.string() + "': " + why);
    }
}

// None means that the file could not be opened; an empty file gives an empty string.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<Definition> LoadDefinition(const SweepFolder& folder) {
    const auto text = ReadFile(folder.DefinitionFile());
    if (!text) return std::nullopt;
    // With exceptions turned off, malformed text yields a discarded value, which becomes a
    // SweepError naming the file.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded())
        throw SweepError("'" + folder.DefinitionFile().string() + "' is not a sweep definition");
    return FromJson(json);
}

std::optional<fs::path> FindShippedPictures(const fs::path& program) {
    // For a program at /opt/x/bin/ambrel2-sweep this is /opt/x/share/ambrel2. It comes first, so
    // an installation prefers its own pictures.
    std::vector<fs::path> candidates = {program.parent_path().parent_path() / "share" / "ambrel2"};
    const char* xdg = std::getenv("XDG_DATA_DIRS");
    std::string dirs = xdg && *xdg ? xdg : "/usr/local/share:/usr/share";
    // Splits at colons and skips empty entries: "/a::/b" gives /a and /b. The <= lets start step
    // past the end after the last entry, which ends the loop.
    for (size_t start = 0, end; start <= dirs.size(); start = end + 1) {
        end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (end > start)
            candidates.push_back(fs::path(dirs.substr(start, end - start)) / "ambrel2");
    }
#ifdef AMBREL_SOURCE_ASSETS
    candidates.push_back(AMBREL_SOURCE_ASSETS);
#endif
    for (const fs::path& dir : candidates) {
        // The error code keeps an unreadable candidate from throwing; the search goes on to the
        // next one.
        std::error_code ec;
        if (fs::is_regular_file(dir / "bg.bmp", ec)) return dir;
    }
    return std::nullopt;
}

namespace {

void CopyPictures(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) throw SweepFailure("cannot create '" + to.string() + "': " + ec.message());
    for (const std::string& name : PictureNames(from)) {
        const auto content = ReadFile(from / name);
        if (!content) throw SweepFailure("cannot read '" + (from / name).string() + "'");
        WriteFileAtomically(to / name, *content);
    }
}

}  // namespace

void CreateOrCheck(const SweepFolder& folder, const Definition& def,
                   const std::optional<fs::path>& picturesFrom, const fs::path& program) {
    // For an existing sweep nothing is written and picturesFrom is ignored. Any difference in axes
    // or actions, their order included, is refused, because finished runs would otherwise mix with
    // runs of another definition.
    if (const auto stored = LoadDefinition(folder)) {
        if (*stored == def) return;
        throw SweepError("'" + folder.Root.string() +
                         "' holds a different sweep (see its sweep.json); choose another --out "
                         "folder, or repeat that sweep's definition exactly");
    }
    const auto pictures = picturesFrom ? picturesFrom : FindShippedPictures(program);
    if (!pictures)
        throw SweepError(
            "the shipped pictures (bg.bmp, ...) were found nowhere; name their folder with "
            "--pictures DIR");
    std::error_code ec;
    fs::create_directories(folder.Root / "runs", ec);
    if (ec) throw SweepFailure("cannot create '" + folder.Root.string() + "': " + ec.message());
    CopyPictures(*pictures, folder.Pictures());
    for (const auto& [source, copy] : GivenPictures(def)) {
        const auto content = ReadFile(source);
        if (!content) throw SweepFailure("cannot read '" + source + "'");
        WriteFileAtomically(folder.Pictures() / copy, *content);
    }
    // The definition last: a folder with one is complete.
    WriteFileAtomically(folder.DefinitionFile(), ToJson(def).dump(2) + "\n");
}

std::vector<std::string> PictureNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // If the folder cannot be opened, the iterator equals the end, the loop is skipped and ec is
    // reported below.
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".bmp")
            names.push_back(entry.path().filename().string());
    if (ec) throw SweepFailure("cannot read '" + dir.string() + "': " + ec.message());
    return names;
}

bool IsFinished(const fs::path& runDir) {
    std::error_code ec;
    return fs::is_regular_file(runDir / kDoneFile, ec);
}

}  // namespace ambrel::sweep
