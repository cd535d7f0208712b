/*
 * Owns file descriptors and opens paths that must be regular files. The open goes through openat,
 * then fstat on that same descriptor decides, so the check and the later use refer to the same
 * file.
 */
#include "common/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace murvex {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // Taking the other's descriptor and leaving it -1 keeps the two owners from closing it twice.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<RegularFile, int> open_regular_file(const std::filesystem::path& path, int flags, mode_t mode) {
  return open_regular_file_at(AT_FDCWD, path, flags, mode);
}

std::expected<RegularFile, int> open_regular_file_at(int dir_fd, const std::filesystem::path& path, int flags,
                                                     mode_t mode) {
  FileDescriptor fd(::openat(dir_fd, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
  if (fd.get() < 0) return std::unexpected(errno);
  struct stat st{};
  // A failed fstat or a non-regular file answers 0, which no failed open sets as errno; fd is
  // closed on this return.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(0);
  return RegularFile{std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace murvex
