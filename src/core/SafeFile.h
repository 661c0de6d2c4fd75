#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ambrel {

// Error codes beside errno values (no errno is negative).
constexpr int kEndOfFile = -1;     // a read ended before the bytes it needed
constexpr int kNotRegular = -2;    // a folder, FIFO, device or socket
constexpr int kFileTooLarge = -3;  // more bytes than the reader accepts

// The user's text for a file error: "File not found", "File access denied",
// "Disk full", ... or "I/O error %d".
std::string FileErrorText(int error);

// Whole contents of a regular file, never blocking on a FIFO or device;
// 0 or an error code. Files above maxBytes are refused with kFileTooLarge.
int ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes);

// Replaces path by the bytes so that it is always either the old or the new
// file whole: an unnamed temporary beside the target (a named one where the
// file system has none), linked over it only when complete. Writes through
// symbolic links to their target, keeps an existing file's mode (and owner
// where allowed) and refuses where an ordinary write would be refused.
// A file-size limit fails the write as "Disk full" instead of killing the
// process. Returns 0 or an error code.
int WriteFileAtomically(const std::string& path, const void* data, size_t size);
// The same for a file too large to be held whole: write gets the open file
// and returns 0 or an error code.
using FileWriter = std::function<int(int fd)>;
int WriteFileAtomically(const std::string& path, const FileWriter& write);

// Writes all bytes to fd, going on after short writes and interruptions;
// 0 or an error code.
int WriteAllBytes(int fd, const void* data, size_t size);

// Removes temporaries of path that processes no longer running left behind
// (killed in the middle of a save).
void RemoveStaleTemporaries(const std::string& path);

}  // namespace ambrel
