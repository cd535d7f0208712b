/*
 * Replaces a file by writing a uniquely named temporary file beside it, flushing it to disk and
 * renaming it over the target, so a reader sees either the old content or the new. Once the
 * temporary exists, every failure closes it, removes it and reports the operating system's error.
 */
#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/crypto.hpp"
#include "common/encoding.hpp"
#include "common/system_error.hpp"

namespace murvex {

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   std::optional<mode_t> exact_mode) {
  std::array<std::uint8_t, 8> rnd;
  random_bytes(rnd);
  // The temporary sits in the target's directory so the rename stays within one filesystem, and
  // its name carries sixteen random hex digits so concurrent writers do not collide.
  const auto tmp = path.parent_path() / ("." + path.filename().string() + "." + hex_lower(rnd) + ".tmp");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exact_mode.value_or(0666));
  if (fd < 0) return fail(errno_text(errno));
  auto abandon = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return fail(errno_text(err));
  };
  // The mode given to open is reduced by the file-creation mask, so fchmod sets the exact mode
  // afterwards.
  if (exact_mode && ::fchmod(fd, *exact_mode) != 0) return abandon(errno);
  std::size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon(errno);
    off += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon(errno);
  int closed = ::close(fd);
  // Marked closed so that abandon does not close the descriptor a second time.
  fd = -1;
  if (closed != 0) return abandon(errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return abandon(errno);
  return {};
}

}  // namespace murvex
