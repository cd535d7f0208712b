// Starting, stopping and restarting a tunnel's frpc process, and the shared status rule.
#pragma once
#include <optional>
#include <string>
#include <utility>

#include "common/result.hpp"
#include "frpc/registry.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

inline constexpr const char* kLaunchCause = "launch";
// The answer of a start, restart or sync refused because a logout is in progress.
inline constexpr const char* kLoggingOut = "正在退出登录，已取消本次启动";

// The right to start a tunnel, held from before a start changes anything until it has stored its
// process (the registry's logout gate). Taken by the operations below that start; a caller that
// has to do more first under the same right (a sync storing the configuration, frpc_start resetting
// the attempts) takes it itself and hands it on.
class StartPass {
 public:
  // Nothing while a logout is in progress.
  static std::optional<StartPass> take(shell::App& app);
  StartPass(StartPass&& other) noexcept : registry_(std::exchange(other.registry_, nullptr)) {}
  StartPass(const StartPass&) = delete;
  StartPass& operator=(const StartPass&) = delete;
  StartPass& operator=(StartPass&&) = delete;
  ~StartPass();

 private:
  explicit StartPass(FrpcRegistry& registry) : registry_(&registry) {}
  FrpcRegistry* registry_;
};

// Logout's hold on the tunnel engine, from the moment logout begins until it answers: meanwhile no
// tunnel starts, and whoever asks is answered kLoggingOut (a reconnection waits for the end instead).
// A logout whose keychain deletion fails ends it without retire_tunnels: everything stays as it was.
class LogoutGate {
 public:
  explicit LogoutGate(shell::App& app);
  ~LogoutGate();
  LogoutGate(const LogoutGate&) = delete;
  LogoutGate& operator=(const LogoutGate&) = delete;
  // Waits for the starts that began before the gate closed to store their processes, then runs
  // logout_cleanup: every process is killed, the registry emptied, the configurations deleted.
  void retire_tunnels();

 private:
  shell::App& app_;
  FrpcRegistry* registry_;
};

// Whether a logout is in progress.
bool logout_in_progress(shell::App& app);
// The refusal of a start during a logout: kLoggingOut, with its log line.
std::unexpected<std::string> refuse_start_during_logout(const std::string& id);

Result<void> start_tunnel(shell::App& app, const std::string& id);
Result<void> start_tunnel(shell::App& app, const std::string& id, const StartPass& pass);
Result<void> stop_tunnel(shell::App& app, const std::string& id);
Result<void> restart_tunnel(shell::App& app, const std::string& id);
Result<void> restart_tunnel(shell::App& app, const std::string& id, const StartPass& pass);
void set_tunnel_status(shell::App& app, const std::string& id, TunnelStatus status,
                       const std::optional<std::string>& detail = std::nullopt,
                       const std::optional<std::string>& cause = std::nullopt);

// The start of a reconnection: it starts only when `expected` still owns the tunnel (checked in
// the same locked step that raises the generation), so a stop, restart or logout in between wins.
struct StartOutcome {
  Result<void> result;
  bool superseded = false;   // expected no longer owned the tunnel: nothing was done
  bool logging_out = false;  // a logout is in progress: nothing was done, the start may come again later
  Owner owner;               // who owns the tunnel after this start (the start's own, or expected)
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
