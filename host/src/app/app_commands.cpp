#include "app/app_commands.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/window_theme.hpp"
#include "app/windows.hpp"
#include "common/atomic_file.hpp"
#include "common/directory_tree.hpp"
#include "common/encoding.hpp"
#include "common/private_directory.hpp"
#include "common/regular_file.hpp"
#include "shell/folder_opener.hpp"
#include "shell/log.hpp"

namespace murvex::app {
namespace {

using shell::LogFolder;

// An application log file: a regular file directly in the log folder whose name contains ".log"
// (case-sensitive).
bool is_app_log_file(const char* name, unsigned char type) {
  return type == DT_REG && utf8_lossy(name).find(".log") != std::string::npos;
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
  // Remembered for the next start when it changed (both windows tell their theme as they load). The
  // command runs on the main thread, one call after the other.
  auto* remembered = app.state().try_get<WindowThemeState>();
  if (remembered && is_window_theme(mode) && remembered->get() != mode) {
    if (auto saved = save_window_theme(app, mode))
      remembered->set(mode);
    else
      shell::log::logger(shell::log::kLib)->warn("[window] 外观无法保存：{}", saved.error());
  }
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
  // The data folder again when it was removed: 0700 whatever the file-creation mask.
  (void)create_private_directory(path->parent_path());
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
  MURVEX_TRY(shell::open_log_folder_in_file_manager(app, LogFolder::App));
  return Json(nullptr);
}

// Both folders are read inside their checked folders; one that is not this user's own counts 0.
Result<Json> log_usage(shell::App& app) {
  auto& folders = app.log_folders();
  std::uint64_t tunnels = 0, app_bytes = 0;
  if (auto dir = folders.find(LogFolder::Tunnels); dir && *dir) tunnels = tree_size_at((*dir)->get());
  if (auto dir = folders.find(LogFolder::App); dir && *dir) {
    const int fd = (*dir)->get();
    list_directory_at(fd, [&](const char* name, unsigned char type) {
      struct stat st{};
      if (is_app_log_file(name, type) && ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        app_bytes += static_cast<std::uint64_t>(st.st_size);
    });
  }
  return Json{{"tunnels", tunnels}, {"app", app_bytes}};
}

Result<Json> clear_app_logs(shell::App& app) {
  MURVEX_TRY(app.log_folders().clear(LogFolder::App, [](int dir) {
    std::vector<std::string> files;
    list_directory_at(dir, [&](const char* name, unsigned char type) {
      if (is_app_log_file(name, type)) files.emplace_back(name);
    });
    for (const auto& file : files) {
      // No-follow and non-blocking: a link or a FIFO put in place since the listing is never
      // followed or waited on.
      auto opened = open_regular_file_at(dir, file, O_WRONLY | O_NOFOLLOW);
      if (opened) {
        (void)::ftruncate(opened->fd.get(), 0);
      } else if (opened.error() != 0 && opened.error() != ELOOP && opened.error() != ENXIO) {
        (void)::unlinkat(dir, file.c_str(), 0);
      }
    }
  }));
  return Json(nullptr);
}

}  // namespace murvex::app
