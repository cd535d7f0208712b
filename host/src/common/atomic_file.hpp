// Replacing a file's content so that a crash never leaves it half written.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/result.hpp"

namespace murvex {

// Writes the bytes to a fresh temporary file in the same directory (created exclusively, never
// through a link), flushes it to disk and renames it over the path. With exact_mode the file has
// that mode from its creation whatever the process's file-creation mask; otherwise it gets the
// default mode (0666 before the mask). Failures answer the operating system's error text.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   std::optional<mode_t> exact_mode = std::nullopt);

}  // namespace murvex
