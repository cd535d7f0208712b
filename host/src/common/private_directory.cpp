#include "common/private_directory.hpp"

#include <sys/stat.h>

namespace murvex {

Result<void> create_private_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(ec.message());
  ::chmod(dir.c_str(), 0700);
  return {};
}

}  // namespace murvex
