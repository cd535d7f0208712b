/*
 * Resolves the per-user directories of the Linux backend: application data, the log place, the
 * config home and the executable's folder. An XDG variable is used only when it holds an absolute
 * path; otherwise a fallback below the home directory is used.
 */
#include "shell/linux/xdg_paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "shell/paths.hpp"

namespace murvex::shell {
namespace {

// HOME is taken only when non-empty and absolute; otherwise the password entry of the real user id
// is used, again only when absolute.
Result<std::filesystem::path> home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h && h[0] == '/') return std::filesystem::path(h);
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return std::filesystem::path(pw->pw_dir);
  return fail("unknown path: home directory");
}

// An XDG variable counts only when it holds an absolute path.
Result<std::filesystem::path> xdg_dir(const char* var, const char* fallback) {
  // An unset or relative value falls back: XDG_DATA_HOME unset with HOME=/home/a gives
  // /home/a/.local/share.
  if (const char* v = std::getenv(var); v && v[0] == '/') return std::filesystem::path(v);
  auto home = home_dir();
  if (!home) return home;
  return *home / fallback;
}

}  // namespace

Result<std::filesystem::path> resolve_app_data_dir(std::string_view identifier) {
  auto base = xdg_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / std::string(identifier);
}

Result<std::filesystem::path> resolve_app_log_dir(std::string_view identifier) {
  MURVEX_TRY_VALUE(place, resolve_app_log_place(identifier));
  return place.path();
}

Result<LogFolderPlace> resolve_app_log_place(std::string_view identifier) {
  MURVEX_TRY_VALUE(base, xdg_dir("XDG_STATE_HOME", ".local/state"));
  // Kept as base plus own names, so each own name below the base can be opened without following
  // links.
  return LogFolderPlace{base, {std::string(identifier), "logs"}};
}

Result<std::filesystem::path> resolve_config_home() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

Result<std::filesystem::path> executable_dir() {
  std::error_code ec;
  // Fails when /proc is not mounted.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("unknown path: executable (" + ec.message() + ")");
  return exe.parent_path();
}

}  // namespace murvex::shell
