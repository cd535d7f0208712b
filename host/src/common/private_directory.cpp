/*
 * Creates and opens directories kept to their owner at mode 0700. The path-based creator walks the
 * path one part at a time. The descriptor-based opener works in several steps: it creates or opens
 * one directory under an open parent without following a link, checks its owner through the open
 * descriptor, and tightens its mode. The other openers and claim_private_directory are thin layers
 * over it.
 */
#include "common/private_directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/system_error.hpp"

namespace murvex {

Result<void> create_directories_owner_only(const std::filesystem::path& dir) {
  std::filesystem::path at;
  // Each prefix is tried in turn, so for "/a/b" mkdir sees "/", "/a" and then "/a/b"; a prefix
  // that already exists fails with EEXIST and is accepted only if it is a directory.
  for (const auto& part : dir) {
    at /= part;
    if (::mkdir(at.c_str(), 0700) == 0) {
      // The mask may have taken bits away: the new directory is 0700 (and never a link put in its place).
      if (::fchmodat(AT_FDCWD, at.c_str(), 0700, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno_text(errno));
      continue;
    }
    // errno is saved first because is_directory may overwrite it.
    const int error = errno;
    std::error_code ec;
    // Something other than a directory in the way is reported as ENOTDIR rather than the EEXIST
    // mkdir gave.
    if (!std::filesystem::is_directory(at, ec)) return fail(errno_text(error == EEXIST ? ENOTDIR : error));
  }
  return {};
}

Result<void> create_private_directory(const std::filesystem::path& dir) {
  MURVEX_TRY(create_directories_owner_only(dir));
  ::chmod(dir.c_str(), 0700);
  return {};
}

Result<std::optional<FileDescriptor>> open_private_directory_at(int parent_fd, const std::filesystem::path& name,
                                                                IfMissing missing, const std::filesystem::path& shown) {
  const std::string not_ours = shown.string() + " is not a directory of this user";
  // EEXIST is let through so that an existing directory still goes through the ownership and mode
  // checks below.
  if (missing == IfMissing::Create && ::mkdirat(parent_fd, name.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("cannot create " + shown.string() + ": " + errno_text(errno));
  // O_NOFOLLOW with O_DIRECTORY makes a link or a non-directory here fail with ELOOP or ENOTDIR,
  // which is answered as not this user's.
  FileDescriptor fd(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return fail(not_ours);
    if (errno == ENOENT && missing == IfMissing::Leave) return std::optional<FileDescriptor>();
    return fail("cannot open " + shown.string() + ": " + errno_text(errno));
  }
  // Owner and mode are read from the open descriptor, so they describe the directory that will be
  // used, not whatever the path names afterwards.
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return fail("cannot inspect " + shown.string() + ": " + errno_text(errno));
  if (st.st_uid != ::getuid()) return fail(not_ours);
  if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0)
    return fail("cannot restrict " + shown.string() + ": " + errno_text(errno));
  return std::optional<FileDescriptor>(std::move(fd));
}

Result<FileDescriptor> open_private_directory_at(int parent_fd, const std::filesystem::path& dir) {
  auto opened = open_private_directory_at(parent_fd, dir, IfMissing::Create, dir);
  if (!opened) return fail(std::move(opened).error());
  if (!opened->has_value()) return fail("cannot open " + dir.string() + ": " + errno_text(ENOENT));
  return std::move(opened->value());
}

Result<FileDescriptor> open_private_directory(const std::filesystem::path& dir) {
  return open_private_directory_at(AT_FDCWD, dir);
}

Result<void> claim_private_directory(const std::filesystem::path& dir) {
  MURVEX_TRY(open_private_directory(dir));
  return {};
}

}  // namespace murvex
