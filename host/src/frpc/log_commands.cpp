// The tunnel log commands: tail, size, clear, reveal, clear all, open the folder.
#include "frpc/log_commands.hpp"

#include <sys/stat.h>

#include "frpc/tunnel_log.hpp"
#include "shell/folder_opener.hpp"

namespace murvex::frpc {
namespace {
std::uint64_t size_or_zero(const std::filesystem::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}
}  // namespace

Result<Json> frpc_log_tail(shell::App& app, std::string tunnel_id, std::optional<std::uint64_t> limit) {
  const std::uint64_t want = std::min(limit.value_or(kTailDefault), kTailMax);
  auto path = tunnel_log_path(app, tunnel_id);
  MURVEX_TRY(path);
  Json out = Json::array();
  for (auto& r : read_tail(*path, want)) {
    Json rec = Json::object();
    rec["t"] = r.t;
    rec["lv"] = std::move(r.lv);
    rec["m"] = std::move(r.m);
    out.push_back(std::move(rec));
  }
  return out;
}

Result<Json> frpc_log_size(shell::App& app, std::string tunnel_id) {
  auto path = tunnel_log_path(app, tunnel_id);
  if (!path) return Json(0);
  return Json(size_or_zero(*path) + size_or_zero(rotated_log_path(*path)));
}

Result<Json> frpc_log_clear(shell::App& app, std::string tunnel_id) {
  auto path = tunnel_log_path(app, tunnel_id);
  MURVEX_TRY(path);
  std::error_code ec;
  std::filesystem::remove(rotated_log_path(*path), ec);
  std::filesystem::remove(*path, ec);
  return Json(nullptr);
}

Result<Json> frpc_log_reveal(shell::App& app, std::string tunnel_id) {
  auto path = tunnel_log_path(app, tunnel_id);
  MURVEX_TRY(path);
  std::error_code ec;
  Result<void> r;
  if (std::filesystem::exists(*path, ec)) {
    r = app.opener().reveal_item_in_dir(*path);
  } else if (std::filesystem::exists(path->parent_path(), ec)) {
    r = app.opener().open_url(path->parent_path().string());
  } else {
    auto dir = app.app_log_dir();
    MURVEX_TRY(dir);
    r = app.opener().open_url(dir->string());
  }
  MURVEX_TRY(r);
  return Json(nullptr);
}

Result<Json> clear_logs(shell::App& app) {
  if (auto dir = tunnels_log_dir(app)) {
    std::error_code ec;
    std::filesystem::remove_all(*dir, ec);
  }
  return Json(nullptr);
}

Result<Json> open_tunnels_log_dir(shell::App& app) {
  auto dir = tunnels_log_dir(app);
  MURVEX_TRY(dir);
  MURVEX_TRY(shell::open_dir_in_file_manager(app, *dir));
  return Json(nullptr);
}

}  // namespace murvex::frpc
