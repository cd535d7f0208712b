// Unpacks a .tar.gz update archive into an empty directory. Only regular files, directories and
// links are accepted; a member whose name is absolute or has a ".." component, or a link that would
// point outside the directory, fails the whole unpacking.
#pragma once
#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace murvex::shell::updater {

// Checks a member name: relative, no "..", not empty. Returns it without "." components.
Result<std::filesystem::path> safe_member_path(std::string_view name);
// Checks a symbolic link's target against the link's own place: relative, and any ".." only
// leading and never climbing above the directory being unpacked into.
Result<void> check_link_target(const std::filesystem::path& link, std::string_view target);

Result<void> unpack_tar_gz(std::string_view archive, const std::filesystem::path& target);

}  // namespace murvex::shell::updater
