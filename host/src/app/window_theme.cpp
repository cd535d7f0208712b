/*
 * Keeps the remembered window theme in a small file. Loading falls back to "light" when the path,
 * the file or its content is missing, oversized, unreadable or not one of the three words. Saving
 * accepts only those exact words and writes the file atomically after creating its directory.
 */
#include "app/window_theme.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <system_error>

#include "common/atomic_file.hpp"
#include "common/regular_file.hpp"
#include "shell/app.hpp"

namespace murvex::app {

namespace {
constexpr std::string_view kDefault = "light";
// Longer than any of the three words: a file this long holds none of them.
constexpr size_t kMaxBytes = 16;
}  // namespace

bool is_window_theme(std::string_view mode) { return mode == "light" || mode == "dark" || mode == "system"; }

std::optional<std::filesystem::path> window_theme_path(shell::App& app) {
  auto dir = app.app_data_dir();
  if (!dir) return std::nullopt;
  return *dir / "window-theme";
}

std::string load_window_theme(shell::App& app) {
  auto path = window_theme_path(app);
  if (!path) return std::string(kDefault);
  auto file = open_regular_file(*path, O_RDONLY | O_NOFOLLOW);
  if (!file || file->size > kMaxBytes) return std::string(kDefault);
  // The buffer holds one byte more than the limit, and the text must be the whole word: "dark"
  // followed by a newline is unknown and gives the default.
  std::array<char, kMaxBytes + 1> buffer{};
  ssize_t n = ::read(file->fd.get(), buffer.data(), buffer.size());
  // An empty file or a failed read also gives the default.
  if (n <= 0) return std::string(kDefault);
  std::string_view text(buffer.data(), static_cast<size_t>(n));
  return is_window_theme(text) ? std::string(text) : std::string(kDefault);
}

Result<void> save_window_theme(shell::App& app, std::string_view mode) {
  if (!is_window_theme(mode)) return fail("unknown theme");
  auto path = window_theme_path(app);
  if (!path) return fail("无法定位配置目录");
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  return write_file_atomically(*path, mode);
}

}  // namespace murvex::app
