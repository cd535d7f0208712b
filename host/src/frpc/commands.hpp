// The tunnel engine's commands, called by the dispatcher with decoded arguments, and the
// engine's entry points for the rest of the host.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "auth/session.hpp"
#include "common/json.hpp"
#include "common/result.hpp"
#include "frpc/registry.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

// Task commands (run on the async runtime).
Result<Json> node_ping(shell::App& app, std::string host);
Result<Json> frpc_sync(shell::App& app, auth::Session& session, std::string tunnel_id, std::string base_url);
Result<Json> frpc_version(shell::App& app);

// At-once commands.
Result<Json> frpc_apply_config(shell::App& app, std::string tunnel_id, std::string toml);
Result<Json> frpc_available(shell::App& app);
Result<Json> frpc_start(shell::App& app, std::string tunnel_id);
Result<Json> frpc_stop(shell::App& app, std::string tunnel_id);
Result<Json> frpc_status(shell::App& app, std::string tunnel_id);
Result<Json> frpc_started_at(shell::App& app, std::string tunnel_id);
Result<Json> frpc_status_all(shell::App& app);
Result<Json> frpc_started_at_all(shell::App& app);
Result<std::vector<std::string>> frpc_launch_faults_all(shell::App& app);
Result<Json> frpc_proxies(shell::App& app, std::string tunnel_id);
Result<Json> frpc_log_tail(shell::App& app, std::string tunnel_id, std::optional<std::uint64_t> limit);
Result<Json> frpc_log_size(shell::App& app, std::string tunnel_id);
Result<Json> frpc_log_clear(shell::App& app, std::string tunnel_id);
Result<Json> frpc_log_reveal(shell::App& app, std::string tunnel_id);
Result<Json> clear_logs(shell::App& app);
Result<Json> open_tunnels_log_dir(shell::App& app);
Result<std::vector<std::string>> frpc_autostart_list(shell::App& app);
Result<Json> frpc_set_autostart(shell::App& app, std::string tunnel_id, bool on);

// The tunnel-configuration directory: the application data directory joined with "frpc".
Result<std::filesystem::path> config_dir(shell::App& app);
// Logout: stop every tunnel (one "stopped" each), delete the configuration and tunnel-log directories.
void logout_cleanup(shell::App& app);
// Exit: kill every running frpc, without events.
void stop_all_on_exit(shell::App& app);

}  // namespace murvex::frpc
