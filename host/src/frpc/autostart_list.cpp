// The per-tunnel autostart list: autostart.json in the application data directory, a compact
// JSON array of tunnel ids in the order they were marked.
#include "frpc/autostart_list.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "common/atomic_file.hpp"
#include "common/crypto.hpp"
#include "common/encoding.hpp"
#include "common/private_directory.hpp"
#include "common/regular_file.hpp"

namespace murvex::frpc {
namespace {

// One read-modify-write at a time.
std::mutex& autostart_mutex() {
  // A function-local static, so it is built once, on first use, without a race. The read command
  // and frpc_set_autostart both take it.
  static std::mutex m;
  return m;
}

// The caller must already hold autostart_mutex. A missing data directory, a path that cannot be
// opened as a regular file, or text that parse_autostart_list rejects all read as the empty list.
std::vector<std::string> read_list_unlocked(shell::App& app) {
  auto path = autostart_list_path(app);
  if (!path) return {};
  auto file = open_regular_file(*path, O_RDONLY);
  if (!file) return {};
  std::string text;
  std::array<char, 8192> buf;
  for (;;) {
    ssize_t n = ::read(file->fd.get(), buf.data(), buf.size());
    // A read interrupted by a signal is retried. A read error or end of file ends the loop, and
    // whatever text was read so far is what gets parsed.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf.data(), static_cast<std::size_t>(n));
  }
  return parse_autostart_list(text);
}

// write_file_atomically replaces the whole file, so a reader sees either the old list or the new
// one.
Result<void> write_list(const std::filesystem::path& path, const std::vector<std::string>& list) {
  const std::string text = json_text(Json(list));
  return write_file_atomically(path, text);
}

}  // namespace

Result<std::filesystem::path> autostart_list_path(shell::App& app) {
  auto dir = app.app_data_dir();
  MURVEX_TRY(dir);
  return *dir / "autostart.json";
}

// Any element that is not a string rejects the whole array instead of being skipped: ["a",1] gives
// an empty list. Duplicate ids are kept as they are.
std::vector<std::string> parse_autostart_list(std::string_view text) {
  if (!is_valid_utf8(text)) return {};
  auto j = parse_json(text);
  if (!j || !j->is_array()) return {};
  std::vector<std::string> out;
  for (const auto& v : *j) {
    if (!v.is_string()) return {};
    out.push_back(v.get<std::string>());
  }
  return out;
}

std::vector<std::string> read_autostart_list(shell::App& app) {
  std::lock_guard lock(autostart_mutex());
  return read_list_unlocked(app);
}

Result<std::vector<std::string>> frpc_autostart_list(shell::App& app) { return read_autostart_list(app); }

// The lock spans the read and the write, so two toggles cannot overwrite each other's change. With
// a list of ["a","b"], turning "b" on returns at once without writing. Turning "a" off writes
// ["b"].
Result<Json> frpc_set_autostart(shell::App& app, std::string tunnel_id, bool on) {
  std::lock_guard lock(autostart_mutex());
  auto list = read_list_unlocked(app);
  const bool present = std::find(list.begin(), list.end(), tunnel_id) != list.end();
  if (on == present) return Json(nullptr);
  if (on)
    list.push_back(tunnel_id);
  else
    std::erase(list, tunnel_id);
  auto path = autostart_list_path(app);
  MURVEX_TRY(path);
  // The directory is created only when a change is actually written.
  MURVEX_TRY(create_private_directory(path->parent_path()));
  MURVEX_TRY(write_list(*path, list));
  return Json(nullptr);
}

}  // namespace murvex::frpc
