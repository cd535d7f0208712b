#include "common/private_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/system_error.hpp"

namespace murvex {

Result<void> create_private_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(ec.message());
  ::chmod(dir.c_str(), 0700);
  return {};
}

Result<void> claim_private_directory(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("cannot create " + dir.string() + ": " + errno_text(errno));
  struct stat st{};
  if (::lstat(dir.c_str(), &st) != 0) return fail("cannot inspect " + dir.string() + ": " + errno_text(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return fail(dir.string() + " is not a directory of this user");
  if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    return fail("cannot restrict " + dir.string() + ": " + errno_text(errno));
  return {};
}

}  // namespace murvex
