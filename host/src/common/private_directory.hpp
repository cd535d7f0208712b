// Directories only their owner may enter.
#pragma once
#include <filesystem>
#include <optional>

#include "common/regular_file.hpp"
#include "common/result.hpp"

namespace murvex {

// Creates the directory and its missing parents, each one it creates with mode 0700 whatever the
// file-creation mask; directories that exist keep their mode. The error is the system's text.
Result<void> create_directories_owner_only(const std::filesystem::path& dir);

// Creates the directory and its missing parents (0700 each), then restricts it to its owner (0700;
// a failure to restrict is not reported). For the application's own data and cache directories,
// which the user may have placed elsewhere through a link. The error is the creation's text.
Result<void> create_private_directory(const std::filesystem::path& dir);

// For a directory in a place others may write to (the runtime directory, the log directory):
// creates it (its parent must exist) with mode 0700, or takes an existing one only when it is a
// directory itself (not a link to one) owned by this user, restricting it to 0700 when it is
// otherwise. Anything else is refused with a text naming the directory. The directory stays open,
// so that what is made in it is made there even when its path is changed later.
Result<FileDescriptor> open_private_directory(const std::filesystem::path& dir);
// The same for a directory inside an open one (`dir` relative to `parent_fd`).
Result<FileDescriptor> open_private_directory_at(int parent_fd, const std::filesystem::path& dir);

// What becomes of a directory that does not exist.
enum class IfMissing { Create, Leave };
// The same as open_private_directory_at, with the texts naming the directory as `shown`; with
// IfMissing::Leave a directory that does not exist is not created, and the answer is then nothing.
Result<std::optional<FileDescriptor>> open_private_directory_at(int parent_fd, const std::filesystem::path& name,
                                                                IfMissing missing, const std::filesystem::path& shown);

// The same for a directory that is used by its path.
Result<void> claim_private_directory(const std::filesystem::path& dir);

}  // namespace murvex
