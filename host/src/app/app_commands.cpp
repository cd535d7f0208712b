#include "app/app_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/windows.hpp"
#include "common/atomic_file.hpp"
#include "common/encoding.hpp"
#include "common/regular_file.hpp"
#include "shell/folder_opener.hpp"

namespace murvex::app {
namespace fs = std::filesystem;

namespace {

// A regular file directly in the log directory whose name contains ".log" (case-sensitive).
bool is_app_log_file(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec) || ec || entry.is_symlink(ec)) return false;
  return utf8_lossy(entry.path().filename().string()).find(".log") != std::string::npos;
}

}  // namespace

Result<Json> greet(const std::string& name) { return Json("Hello, " + name + "! You've been greeted from C++!"); }

Result<Json> app_platform() { return Json("linux"); }

Result<Json> app_version(shell::App& app) { return Json(app.package_version()); }

Result<Json> switch_window_command(shell::App& app, const std::string& target, LastActive& last_active) {
  last_active.set(target);
  switch_window(app, target);
  return Json(nullptr);
}

Result<Json> set_window_theme(shell::App& app, const std::string& mode) {
  app.run_on_main_thread([&app, mode] { apply_window_theme(app, mode); });
  return Json(nullptr);
}

Result<Json> app_prefs_get(AppPrefsState& prefs) {
  AppPrefs p = prefs.get();
  return Json{{"hideOnStart", p.hide_on_start}, {"closeAction", p.close_action}};
}

Result<Json> app_prefs_set(shell::App& app, AppPrefsState& prefs, std::optional<bool> hide_on_start,
                           std::optional<std::string> close_action) {
  AppPrefs copy = prefs.with([&](AppPrefs& p) {
    if (hide_on_start) p.hide_on_start = *hide_on_start;
    if (close_action) p.close_action = *close_action;
    return p;
  });
  auto path = prefs_path(app);
  if (!path) return fail("无法定位配置目录");
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  MURVEX_TRY(write_file_atomically(*path, serialize_prefs(copy)));
  return Json(nullptr);
}

Result<Json> app_autostart_get(shell::App& app) {
  auto r = app.autostart().is_enabled();
  return Json(r.value_or(false));
}

Result<Json> app_autostart_set(shell::App& app, bool on) {
  auto r = on ? app.autostart().enable() : app.autostart().disable();
  MURVEX_TRY(r);
  return Json(nullptr);
}

Result<Json> open_log_dir(shell::App& app) {
  auto dir = app.app_log_dir();
  MURVEX_TRY(dir);
  MURVEX_TRY(shell::open_dir_in_file_manager(app, *dir));
  return Json(nullptr);
}

std::uint64_t dir_size(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return 0;
  std::uint64_t total = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code type_ec;
    auto status = it->symlink_status(type_ec);
    if (type_ec) continue;
    if (fs::is_directory(status)) {
      total += dir_size(it->path());
    } else if (fs::is_regular_file(status)) {
      std::error_code size_ec;
      auto size = it->file_size(size_ec);
      if (!size_ec) total += size;
    }
  }
  return total;
}

Result<Json> log_usage(shell::App& app) {
  auto dir = app.app_log_dir();
  if (!dir) return Json{{"tunnels", 0}, {"app", 0}};
  std::uint64_t tunnels = dir_size(*dir / "tunnels");
  std::uint64_t app_bytes = 0;
  std::error_code ec;
  fs::directory_iterator it(*dir, ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (!is_app_log_file(*it)) continue;
      std::error_code size_ec;
      auto size = it->file_size(size_ec);
      if (!size_ec) app_bytes += size;
    }
  }
  return Json{{"tunnels", tunnels}, {"app", app_bytes}};
}

Result<Json> clear_app_logs(shell::App& app) {
  auto dir = app.app_log_dir();
  MURVEX_TRY(dir);
  std::error_code ec;
  fs::directory_iterator it(*dir, ec);
  if (ec) return Json(nullptr);
  std::vector<fs::path> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_app_log_file(*it)) files.push_back(it->path());
  }
  for (const auto& file : files) {
    // No-follow and non-blocking: a link or a FIFO put in place since the listing is never followed or waited on.
    auto opened = open_regular_file(file, O_WRONLY | O_NOFOLLOW);
    if (opened) {
      (void)::ftruncate(opened->fd.get(), 0);
    } else if (opened.error() != 0 && opened.error() != ELOOP && opened.error() != ENXIO) {
      std::error_code rm_ec;
      fs::remove(file, rm_ec);
    }
  }
  return Json(nullptr);
}

}  // namespace murvex::app
