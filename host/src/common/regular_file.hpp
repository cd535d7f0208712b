// Opening a path only when it is a regular file: non-blocking and close-on-exec, so that a FIFO or
// a device planted at the path neither stalls the caller nor reaches a child, then checked with fstat.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <utility>

namespace murvex {

// An owned file descriptor, closed with its owner.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }

 private:
  int fd_;
};

struct RegularFile {
  FileDescriptor fd;
  std::uint64_t size = 0;  // at the time of opening
};

// Opens the path with the given flags (O_NONBLOCK and O_CLOEXEC are added; pass O_NOFOLLOW to
// refuse a link) and keeps it only when it is a regular file. The error is the errno of the failed
// open, or 0 when the path opened but is no regular file.
std::expected<RegularFile, int> open_regular_file(const std::filesystem::path& path, int flags, mode_t mode = 0666);
// The same for a path inside an open directory (relative to it).
std::expected<RegularFile, int> open_regular_file_at(int dir_fd, const std::filesystem::path& path, int flags,
                                                     mode_t mode = 0666);

}  // namespace murvex
