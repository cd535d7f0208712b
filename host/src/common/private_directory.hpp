// Directories only their owner may enter.
#pragma once
#include <filesystem>

#include "common/result.hpp"

namespace murvex {

// Creates the directory and its missing parents, then restricts it to its owner (0700; a failure
// to restrict is not reported). For the application's own data and log directories, which the user
// may have placed elsewhere through a link. The error is the creation's text.
Result<void> create_private_directory(const std::filesystem::path& dir);

// For a directory in a place others may write to (the runtime directory): creates it (its parent
// must exist) with mode 0700, or takes an existing one only when it is a directory itself (not a
// link to one) owned by this user, restricting it to 0700 when it is looser. Anything else is
// refused with a text naming the directory.
Result<void> claim_private_directory(const std::filesystem::path& dir);

}  // namespace murvex
