// Placeholder bodies until the tunnel engine is built.
#include "frpc/commands.hpp"

namespace murvex::frpc {
namespace {
// The message returned by every command here that answers with an error.
const char* const kNotBuilt = "隧道引擎尚未构建";
}

// Answers null for any host, the same answer as a host that gives no reply.
Result<Json> node_ping(shell::App&, std::string) { return Json(nullptr); }
Result<Json> frpc_sync(shell::App&, auth::Session&, std::string, std::string) { return fail(kNotBuilt); }
// Names "0.71.0" as the expected version, with the actual version always null.
Result<Json> frpc_version(shell::App&) { return Json{{"expected", "0.71.0"}, {"actual", nullptr}}; }
Result<Json> frpc_apply_config(shell::App&, std::string, std::string) { return fail(kNotBuilt); }
// Always false, while the commands that would change a tunnel or its configuration fail with
// kNotBuilt.
Result<Json> frpc_available(shell::App&) { return Json(false); }
Result<Json> frpc_start(shell::App&, std::string) { return fail(kNotBuilt); }
Result<Json> frpc_stop(shell::App&, std::string) { return fail(kNotBuilt); }
// The queries answer as a registry with no entries would: "stopped", null, and empty objects and
// lists.
Result<Json> frpc_status(shell::App&, std::string) { return Json("stopped"); }
Result<Json> frpc_started_at(shell::App&, std::string) { return Json(nullptr); }
Result<Json> frpc_status_all(shell::App&) { return Json::object(); }
Result<Json> frpc_started_at_all(shell::App&) { return Json::object(); }
Result<std::vector<std::string>> frpc_launch_faults_all(shell::App&) { return std::vector<std::string>{}; }
Result<Json> frpc_proxies(shell::App&, std::string) { return Json::object(); }
Result<Json> frpc_log_tail(shell::App&, std::string, std::optional<std::uint64_t>) { return fail(kNotBuilt); }
// The log size reads 0 and clear_logs succeeds with null, while tail, clear, reveal and opening
// the folder fail with kNotBuilt.
Result<Json> frpc_log_size(shell::App&, std::string) { return Json(0); }
Result<Json> frpc_log_clear(shell::App&, std::string) { return fail(kNotBuilt); }
Result<Json> frpc_log_reveal(shell::App&, std::string) { return fail(kNotBuilt); }
Result<Json> clear_logs(shell::App&) { return Json(nullptr); }
Result<Json> open_tunnels_log_dir(shell::App&) { return fail(kNotBuilt); }
Result<std::vector<std::string>> frpc_autostart_list(shell::App&) { return std::vector<std::string>{}; }
Result<Json> frpc_set_autostart(shell::App&, std::string, bool) { return fail(kNotBuilt); }

// The configuration folder is "frpc" under the app data directory; an error finding that directory
// is passed on unchanged.
Result<std::filesystem::path> config_dir(shell::App& app) {
  auto dir = app.app_data_dir();
  if (!dir) return fail(dir.error());
  return *dir / "frpc";
}
// Logout clean-up and exit clean-up do nothing here.
void logout_cleanup(shell::App&) {}
void stop_all_on_exit(shell::App&) {}

}  // namespace murvex::frpc
