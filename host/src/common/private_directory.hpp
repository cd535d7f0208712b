// A directory only its owner may enter: the tunnel configurations, the tunnel logs, the autostart list.
#pragma once
#include <filesystem>

#include "common/result.hpp"

namespace murvex {

// Creates the directory and its missing parents, then restricts it to its owner (0700; a failure
// to restrict is not reported). The error is the creation's text.
Result<void> create_private_directory(const std::filesystem::path& dir);

}  // namespace murvex
