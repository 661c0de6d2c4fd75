#include "core/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace ambrel {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit for a path

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write to path lands in: symbolic links followed, a dangling
// one to the name it points at. 0 or an error code.
int ResolveLinks(const std::string& path, std::string& resolved) {
    resolved = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info;
        if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        std::vector<char> target(size_t(info.st_size > 0 ? info.st_size : 255) + 2);
        const ssize_t n = ::readlink(resolved.c_str(), target.data(), target.size() - 1);
        if (n < 0) return errno;
        const std::string link(target.data(), size_t(n));
        resolved = !link.empty() && link[0] == '/' ? link : DirectoryOf(resolved) + "/" + link;
    }
    return ELOOP;
}

// A write beyond `ulimit -f` then fails with EFBIG instead of killing the
// process. A handler the program installed itself is left alone.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current;
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGXFSZ, SIG_IGN);
    });
}

// What an ordinary write would meet at the target: whether it exists, and if
// so its mode and owner. Opening for writing without truncation asks the
// kernel's own permission rules and changes nothing; O_NONBLOCK keeps a FIFO
// from blocking. 0 or an error code.
int ProbeTarget(const std::string& target, bool& exists, struct stat& info) {
    exists = false;
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return 0;
        return errno == ENXIO ? kNotRegular : errno;
    }
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) return kNotRegular;
    exists = true;
    return 0;
}

constexpr size_t kMaxNameBytes = 255;  // NAME_MAX of the common file systems
constexpr const char* kTemporaryMark = ".tmp-";

// Unique per process and save, so that worlds saving into the same folder
// from several threads never share a temporary file. A long name is cut so
// that its temporary still fits in a folder entry.
std::string TemporaryName(const std::string& target) {
    static std::atomic<uint64_t> counter{0};
    const std::string suffix =
        kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    std::string base = BaseNameOf(target);
    if (base.size() + suffix.size() > kMaxNameBytes)
        base.resize(kMaxNameBytes > suffix.size() ? kMaxNameBytes - suffix.size() : 0);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    return folder + base + suffix;
}

// Gives the unnamed file fd a name; 0 or an error code.
int LinkUnnamed(int fd, std::string& name, const std::string& target) {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = TemporaryName(target);
        if (::linkat(AT_FDCWD, procPath, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno == EEXIST) continue;
        if (errno != ENOENT) return errno;
        // Without /proc, linking the descriptor itself may still be allowed.
        if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        return errno == ENOENT ? EOPNOTSUPP : errno;
    }
    return EEXIST;
}

// Opens the temporary that will become target: unnamed where the file system
// has them (name stays empty), otherwise named.
int OpenTemporary(const std::string& target, std::string& name, int& fd) {
    name.clear();
    fd = ::open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = TemporaryName(target);
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // durability of the rename only; the data is already safe
    ::close(fd);
}

int WriteThrough(const std::string& target, const FileWriter& write) {
    bool exists = false;
    struct stat old;
    if (const int error = ProbeTarget(target, exists, old)) return error;

    std::string name;
    int fd = -1;
    if (const int error = OpenTemporary(target, name, fd)) return error;
    int error = 0;
    if (exists) {
        if (::geteuid() == 0) (void)!::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    }
    if (error == 0) error = write(fd);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error == 0 && name.empty()) error = LinkUnnamed(fd, name, target);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(name.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        if (!name.empty()) ::unlink(name.c_str());
        return error;
    }
    SyncDirectory(DirectoryOf(target));
    return 0;
}

bool ParseDecimal(const char*& p, long long& value) {
    if (*p < '0' || *p > '9') return false;
    value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value > 1'000'000'000'000LL) return false;
        value = value * 10 + (*p - '0');
    }
    return true;
}

// The writer's process id of a temporary of base ("<base>.tmp-PID-N", the
// base cut short where the whole would not fit in a folder entry), or -1.
long long TemporaryOwner(const std::string& entry, const std::string& base) {
    const size_t mark = entry.rfind(kTemporaryMark);
    if (mark == std::string::npos) return -1;
    const bool whole = mark == base.size();
    const bool cut = mark < base.size() && entry.size() == kMaxNameBytes;
    if ((!whole && !cut) || entry.compare(0, mark, base, 0, mark) != 0) return -1;
    const char* p = entry.c_str() + mark + std::strlen(kTemporaryMark);
    long long pid = 0, counter = 0;
    if (!ParseDecimal(p, pid) || *p++ != '-' || !ParseDecimal(p, counter) || *p != '\0') return -1;
    return pid;
}

}  // namespace

int WriteAllBytes(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // No progress and no errno: the device is full.
        if (n == 0) return ENOSPC;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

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
        case kNotRegular:
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case ENXIO:
            return "File access denied";
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "Disk full";
        case kFileTooLarge:
            return "File too large";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "I/O error %d", error);
            return text;
        }
    }
}

int ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat info;
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = kNotRegular;
    else if (uint64_t(info.st_size) > maxBytes)
        error = kFileTooLarge;
    if (error == 0) {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0) break;  // the file shrank while it was read
            done += size_t(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    if (error != 0) bytes.clear();
    return error;
}

int WriteFileAtomically(const std::string& path, const FileWriter& write) {
    IgnoreFileSizeSignal();
    std::string target;
    if (const int error = ResolveLinks(path, target)) return error;
    return WriteThrough(target, write);
}

int WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    return WriteFileAtomically(path, [&](int fd) { return WriteAllBytes(fd, data, size); });
}

void RemoveStaleTemporaries(const std::string& path) {
    std::string target;
    if (ResolveLinks(path, target) != 0) return;
    const std::string dir = DirectoryOf(target);
    const std::string base = BaseNameOf(target);
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) return;
    while (const dirent* entry = ::readdir(folder)) {
        const long long pid = TemporaryOwner(entry->d_name, base);
        if (pid <= 0 || pid == ::getpid() || pid > INT32_MAX) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
        ::unlink((dir + "/" + entry->d_name).c_str());
    }
    ::closedir(folder);
}

}  // namespace ambrel
