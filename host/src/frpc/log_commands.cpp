// The tunnel log commands: tail, size, clear, reveal, clear all, open the folder. Each reaches the
// files only inside the checked tunnels folder (shell/log_folders.hpp).
#include "frpc/log_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frpc/tunnel_log.hpp"
#include "shell/folder_opener.hpp"

namespace murvex::frpc {
namespace {

using shell::LogFolder;

// The size of a regular file in the open folder; 0 for anything else.
std::uint64_t size_or_zero(int dir, const std::string& name) {
  struct stat st{};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

Result<Json> frpc_log_tail(shell::App& app, std::string tunnel_id, std::optional<std::uint64_t> limit) {
  const std::uint64_t want = std::min(limit.value_or(kTailDefault), kTailMax);
  MURVEX_TRY_VALUE(dir, app.log_folders().find(LogFolder::Tunnels));
  Json out = Json::array();
  if (!dir) return out;
  for (auto& r : read_tail(dir->get(), tunnel_log_name(tunnel_id), want)) {
    Json rec = Json::object();
    rec["t"] = r.t;
    rec["lv"] = std::move(r.lv);
    rec["m"] = std::move(r.m);
    out.push_back(std::move(rec));
  }
  return out;
}

Result<Json> frpc_log_size(shell::App& app, std::string tunnel_id) {
  auto dir = app.log_folders().find(LogFolder::Tunnels);
  if (!dir || !*dir) return Json(0);
  const auto name = tunnel_log_name(tunnel_id);
  return Json(size_or_zero((*dir)->get(), name) + size_or_zero((*dir)->get(), rotated_log_name(name)));
}

Result<Json> frpc_log_clear(shell::App& app, std::string tunnel_id) {
  const auto name = tunnel_log_name(tunnel_id);
  MURVEX_TRY(app.log_folders().clear(LogFolder::Tunnels, [&](int dir) {
    (void)::unlinkat(dir, rotated_log_name(name).c_str(), 0);
    (void)::unlinkat(dir, name.c_str(), 0);
  }));
  return Json(nullptr);
}

Result<Json> frpc_log_reveal(shell::App& app, std::string tunnel_id) {
  MURVEX_TRY_VALUE(path, tunnel_log_path(app, tunnel_id));
  MURVEX_TRY_VALUE(dir, app.log_folders().find(LogFolder::Tunnels));
  Result<void> r;
  struct stat st{};
  if (dir && ::fstatat(dir->get(), path.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    r = app.opener().reveal_item_in_dir(path);
  } else if (dir) {
    r = app.opener().open_url(path.parent_path().string());
  } else {
    MURVEX_TRY_VALUE(logs, app.log_folders().path(LogFolder::App));
    r = app.opener().open_url(logs.string());
  }
  MURVEX_TRY(r);
  return Json(nullptr);
}

Result<Json> clear_logs(shell::App& app) {
  // No place for the logs is nothing to clear; a folder that is not this user's own is refused.
  if (!tunnels_log_dir(app)) return Json(nullptr);
  MURVEX_TRY(app.log_folders().remove_tunnels());
  return Json(nullptr);
}

Result<Json> open_tunnels_log_dir(shell::App& app) {
  MURVEX_TRY(shell::open_log_folder_in_file_manager(app, LogFolder::Tunnels));
  return Json(nullptr);
}

}  // namespace murvex::frpc
