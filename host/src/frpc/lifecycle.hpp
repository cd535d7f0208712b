// Starting, stopping and restarting a tunnel's frpc process, and the shared status rule.
#pragma once
#include <optional>
#include <string>

#include "common/result.hpp"
#include "frpc/registry.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

inline constexpr const char* kLaunchCause = "launch";

Result<void> start_tunnel(shell::App& app, const std::string& id);
Result<void> stop_tunnel(shell::App& app, const std::string& id);
Result<void> restart_tunnel(shell::App& app, const std::string& id);
void set_tunnel_status(shell::App& app, const std::string& id, TunnelStatus status,
                       const std::optional<std::string>& detail = std::nullopt,
                       const std::optional<std::string>& cause = std::nullopt);

// The start of a reconnection: it starts only when `expected` still owns the tunnel (checked in
// the same locked step that raises the generation), so a stop, restart or logout in between wins.
struct StartOutcome {
  Result<void> result;
  bool superseded = false;  // expected no longer owned the tunnel: nothing was done
  Owner owner;              // who owns the tunnel after this start (the start's own, or expected)
};
StartOutcome start_tunnel_for(shell::App& app, const Owner& expected);

// Logout: stop every tunnel (one "stopped" each), delete the configuration and tunnel-log directories.
void logout_cleanup(shell::App& app);
// Exit: kill every running frpc, without events; from then on a start spawns nothing.
void stop_all_on_exit(shell::App& app);

// set_tunnel_status applied only while owner is current, in the same locked step.
bool set_tunnel_status_if_current(shell::App& app, const Owner& owner, TunnelStatus status,
                                  const std::optional<std::string>& detail = std::nullopt,
                                  const std::optional<std::string>& cause = std::nullopt);

}  // namespace murvex::frpc
