/*
 * Starts, stops and restarts tunnel processes, and keeps each tunnel's registry entry and the
 * console's status in step. Starting, stopping and retiring bump the entry's generation, and each
 * start records an Owner of id, serial and generation. A reconnection or a status change takes
 * effect only while that Owner is still current, so late events from a retired process change
 * nothing. A start needs a StartPass. Logout refuses new passes and waits out the old ones, then
 * logout_cleanup kills every process, clears the registry and deletes the configuration and log
 * folders.
 */
#include "frpc/lifecycle.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "common/time.hpp"
#include "frpc/config_store.hpp"
#include "frpc/events.hpp"
#include "frpc/log.hpp"
#include "frpc/supervisor.hpp"
#include "frpc/tunnel_log.hpp"
#include "shell/log.hpp"

namespace murvex::frpc {
namespace {

// Applies a status to a locked entry; returns nothing, the caller sends the event after unlocking.
void apply_status_locked(TunnelEntry& e, TunnelStatus status, const std::optional<std::string>& cause) {
  e.status = status;
  // launch_failed is true only when the cause is kLaunchCause. Any other status clears it.
  e.launch_failed = cause && *cause == kLaunchCause;
  if (status == TunnelStatus::Running) {
    e.attempts = 0;
    // A repeated Running status keeps the first started_at.
    if (!e.started_at) e.started_at = now_millis();
  } else {
    e.started_at.reset();
    e.proxies.clear();
  }
}

// Both starts: `expected` set means a reconnection that must still own the tunnel. The caller holds
// a start pass throughout.
StartOutcome start_impl(shell::App& app, const std::string& id, const std::optional<Owner>& expected,
                        const StartPass&) {
  // The result defaults to success and both flags to false. The owner is the expected one, or a
  // zero serial and generation for a plain start, and it is replaced once the gate hands out a new
  // generation.
  StartOutcome out{{}, false, false, expected.value_or(Owner{id, 0, 0})};
  auto& reg = app.state().get<FrpcRegistry>();
  // Registry lock held.
  auto superseded_locked = [&] {
    // The registry is closed after exit, or, for a reconnection only, the entry has moved to
    // another generation or the user stopped it.
    return reg.closed_locked() || (expected && (!reg.current_locked(*expected) || reg.entry_locked(id).user_stopped));
  };
  // A reconnection that no longer owns the tunnel (a stop, restart or logout came first), and any
  // start after the stop-all at exit, ends here, silently: it must not look for a configuration that
  // logout deleted, nor write about it.
  if (reg.with([&](FrpcRegistry::Map&) { return superseded_locked(); })) {
    out.superseded = true;
    return out;
  }
  auto cfg = tunnel_config_path(app, id);
  if (!cfg) {
    out.result = fail(cfg.error());
    return out;
  }
  struct stat st{};
  // This check runs before the entry is touched, so a missing file fails without bumping the
  // generation or emitting Starting.
  if (::stat(cfg->c_str(), &st) != 0) {
    frpc_log()->error("[frpc] start 中止：配置不存在 tunnel={} path={}", id, cfg->string());
    out.result = fail("frpc 配置不存在，请先同步该隧道配置（frpc_sync）");
    return out;
  }

  enum class Gate { Go, Running, Superseded };
  TunnelStatus shown = TunnelStatus::Starting;
  Owner mine{id, 0, 0};
  Gate gate = reg.with([&](FrpcRegistry::Map&) {
    // The check is repeated under this lock, because the state may have changed since the first
    // check.
    if (superseded_locked()) return Gate::Superseded;
    auto& e = reg.entry_locked(id);
    if (e.child) return Gate::Running;
    e.generation += 1;
    e.user_stopped = false;
    // While earlier attempts are non-zero, the new start is shown as Errored, not Starting.
    // restart_tunnel and a Running status reset the attempts to zero.
    e.status = e.attempts != 0 ? TunnelStatus::Errored : TunnelStatus::Starting;
    e.started_at.reset();
    e.proxies.clear();
    e.launch_failed = false;
    shown = e.status;
    mine = Owner{id, e.serial, e.generation};
    return Gate::Go;
  });
  if (gate == Gate::Superseded) {
    out.superseded = true;
    return out;
  }
  if (gate == Gate::Running) {
    out.result = fail("该隧道已在运行");
    return out;
  }
  out.owner = mine;
  // The status was captured under the lock and is sent after unlocking.
  emit_tunnel_status(app, id, shown);

  auto& runner = app.processes();
  auto exe = runner.sidecar_path("frpc");
  // The supervisor is made before the spawn so that the child's event callback can reach it. The
  // callback holds its own shared_ptr copy.
  auto supervisor = std::make_shared<Supervisor>(app, mine);
  Result<std::shared_ptr<shell::Child>> child =
      exe.empty() ? Result<std::shared_ptr<shell::Child>>(fail("无法确定 frpc 可执行文件的位置"))
                  : runner.spawn(exe, {"-c", cfg->string()},
                                 [supervisor](shell::ChildEvent ev) { supervisor->on_event(std::move(ev)); });
  if (!child) {
    frpc_log()->error("[frpc] spawn 失败 tunnel={}: {}", id, child.error());
    // This status applies only if mine is still current. The launch cause also marks the entry's
    // launch_failed.
    set_tunnel_status_if_current(app, mine, TunnelStatus::Errored, "启动失败：" + child.error(), kLaunchCause);
    out.result = fail(child.error());
    return out;
  }
  frpc_log()->info("[frpc] spawn 成功 tunnel={} pid={} cfg={}", id, (*child)->pid(), cfg->string());

  bool stored = reg.with([&](FrpcRegistry::Map&) {
    // The child is stored only if no stop, restart or logout bumped the generation during the
    // spawn.
    if (!reg.current_locked(mine) || reg.entry_locked(id).user_stopped) return false;
    reg.entry_locked(id).child = *child;
    return true;
  });
  // A superseded spawn is discarded and killed, but out still holds the default success result and
  // the new owner.
  if (!stored) {
    frpc_log()->warn("[frpc] 回存时本代已被取代（停止/重启/登出），kill 本次 spawn tunnel={}", id);
    supervisor->discard();
    (void)(*child)->kill();
    return out;
  }
  // The supervisor starts only after the child is stored in the entry.
  supervisor->start();
  return out;
}

}  // namespace

std::optional<StartPass> StartPass::take(shell::App& app) {
  auto& reg = app.state().get<FrpcRegistry>();
  // The registry decides under its lock whether a pass is granted. A refusal gives nullopt, which
  // callers report as logging out.
  if (!reg.with([&](FrpcRegistry::Map&) { return reg.take_start_pass_locked(); })) return std::nullopt;
  return StartPass(reg);
}

StartPass::~StartPass() {
  // Returning the pass lets a logout that is waiting in wait_for_start_passes continue.
  if (registry_) registry_->return_start_pass();
}

// try_get is used here: with no registry there is nothing to gate, and all three members do
// nothing.
LogoutGate::LogoutGate(shell::App& app) : app_(app), registry_(app.state().try_get<FrpcRegistry>()) {
  if (registry_) registry_->begin_logout();
}

LogoutGate::~LogoutGate() {
  if (registry_) registry_->end_logout();
}

void LogoutGate::retire_tunnels() {
  // Waiting first lets starts already in flight store their child, so the clean-up that follows
  // kills what they started.
  if (registry_) registry_->wait_for_start_passes();
  logout_cleanup(app_);
}

std::unexpected<std::string> refuse_start_during_logout(const std::string& id) {
  frpc_log()->warn("[frpc] 正在退出登录，拒绝启动 tunnel={}", id);
  return fail(kLoggingOut);
}

bool logout_in_progress(shell::App& app) {
  auto* reg = app.state().try_get<FrpcRegistry>();
  return reg && reg->with([&](FrpcRegistry::Map&) { return reg->logout_in_progress_locked(); });
}

Result<void> start_tunnel(shell::App& app, const std::string& id) {
  auto pass = StartPass::take(app);
  if (!pass) return refuse_start_during_logout(id);
  return start_tunnel(app, id, *pass);
}

Result<void> start_tunnel(shell::App& app, const std::string& id, const StartPass& pass) {
  return start_impl(app, id, std::nullopt, pass).result;
}

StartOutcome start_tunnel_for(shell::App& app, const Owner& expected) {
  auto pass = StartPass::take(app);
  // With no pass, no start is tried, and the expected owner is returned unchanged.
  if (!pass) return StartOutcome{{}, false, true, expected};
  return start_impl(app, expected.id, expected, *pass);
}

// An unknown id changes nothing but still emits Stopped. user_stopped blocks reconnections, and
// the generation bump makes the old Owner stale. The child is moved out under the lock and killed
// after unlocking. If the kill fails, its error returns before the Stopped event is sent.
Result<void> stop_tunnel(shell::App& app, const std::string& id) {
  auto& reg = app.state().get<FrpcRegistry>();
  std::shared_ptr<shell::Child> child;
  reg.with([&](FrpcRegistry::Map& map) {
    auto it = map.find(id);
    if (it == map.end()) return;
    auto& e = it->second;
    e.user_stopped = true;
    e.generation += 1;
    e.status = TunnelStatus::Stopped;
    e.started_at.reset();
    e.proxies.clear();
    e.launch_failed = false;
    child = std::move(e.child);
    e.child.reset();
  });
  if (child) {
    if (auto k = child->kill(); !k) return k;
  }
  emit_tunnel_status(app, id, TunnelStatus::Stopped);
  return {};
}

Result<void> restart_tunnel(shell::App& app, const std::string& id) {
  auto pass = StartPass::take(app);
  if (!pass) return refuse_start_during_logout(id);
  return restart_tunnel(app, id, *pass);
}

Result<void> restart_tunnel(shell::App& app, const std::string& id, const StartPass& pass) {
  // The attempts are reset, so the following start shows Starting instead of Errored.
  auto& reg = app.state().get<FrpcRegistry>();
  bool has_child = reg.with([&](FrpcRegistry::Map&) {
    auto& e = reg.entry_locked(id);
    e.attempts = 0;
    if (e.child) return true;
    // With no child, the generation is still bumped, so a pending reconnection of the old owner is
    // superseded. With a child, stop_tunnel does the bump and sets user_stopped, which
    // start_impl's gate clears again.
    e.generation += 1;
    return false;
  });
  if (has_child) {
    if (auto s = stop_tunnel(app, id); !s) return s;
  }
  return start_tunnel(app, id, pass);
}

void set_tunnel_status(shell::App& app, const std::string& id, TunnelStatus status,
                       const std::optional<std::string>& detail, const std::optional<std::string>& cause) {
  // This applies to whatever generation is current. A missing registry or entry gets neither a
  // change nor an event.
  auto* reg = app.state().try_get<FrpcRegistry>();
  if (!reg) return;
  bool found = reg->with([&](FrpcRegistry::Map& map) {
    auto it = map.find(id);
    if (it == map.end()) return false;
    apply_status_locked(it->second, status, cause);
    return true;
  });
  if (found) emit_tunnel_status(app, id, status, detail, cause);
}

bool set_tunnel_status_if_current(shell::App& app, const Owner& owner, TunnelStatus status,
                                  const std::optional<std::string>& detail, const std::optional<std::string>& cause) {
  auto* reg = app.state().try_get<FrpcRegistry>();
  // Returns whether the status was applied. A stale owner changes nothing and sends nothing.
  if (!reg) return false;
  bool applied = reg->with([&](FrpcRegistry::Map& map) {
    if (!reg->current_locked(owner)) return false;
    apply_status_locked(map.at(owner.id), status, cause);
    return true;
  });
  if (applied) emit_tunnel_status(app, owner.id, status, detail, cause);
  return applied;
}

namespace {
// Moves the entry past its running process and kills that process, so the process's late
// events change nothing. Returns the killed process, if there was one.
std::shared_ptr<shell::Child> retire_entry(TunnelEntry& e) {
  e.user_stopped = true;
  e.generation += 1;
  // std::exchange leaves the entry without a child, so a later stop or logout will not kill the
  // process again.
  auto child = std::exchange(e.child, nullptr);
  if (child) (void)child->kill();
  return child;
}

// How long logout's clean-up waits for the killed processes to leave the process table.
constexpr std::chrono::seconds kReapLimit{3};
}  // namespace

void logout_cleanup(shell::App& app) {
  std::vector<std::shared_ptr<shell::Child>> killed;
  if (auto* reg = app.state().try_get<FrpcRegistry>()) {
    // Kills and events happen under the lock, so no start can slip in between.
    reg->with([&](FrpcRegistry::Map& map) {
      for (auto& [id, e] : map) {
        if (auto child = retire_entry(e)) killed.push_back(std::move(child));
        emit_tunnel_status(app, id, TunnelStatus::Stopped);
      }
      // Clearing the map means later set_tunnel_status calls for these ids find no entry.
      map.clear();
    });
  }
  // Outside the lock, which the processes' last events take: when logout answers, none of them is
  // left, and none writes a log line after its folder is removed.
  const auto deadline = std::chrono::steady_clock::now() + kReapLimit;
  for (auto& child : killed) {
    // All the waits share one deadline, so the 3 seconds are a total budget, not a budget per
    // process. Once the deadline passes, each remaining wait gets zero.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!child->wait_reaped(std::max(left, std::chrono::milliseconds(0))))
      frpc_log()->warn("[frpc] 登出清理：进程 {} 在 {} 秒内没有结束", child->pid(), kReapLimit.count());
  }
  std::error_code ec;
  // Errors from remove_all are collected in ec and dropped.
  if (auto dir = config_dir(app)) std::filesystem::remove_all(*dir, ec);
  // Inside the checked log folder, with the tunnels' open log files closed first.
  (void)app.log_folders().remove_tunnels();
  frpc_log()->info("[frpc] 登出清理：已停止全部隧道并删除配置 + 日志目录");
}

// Does not wait for the processes to be reaped and sends no events. close_locked makes any later
// start end at start_impl's first superseded check.
void stop_all_on_exit(shell::App& app) {
  auto* reg = app.state().try_get<FrpcRegistry>();
  if (!reg) return;
  reg->with([&](FrpcRegistry::Map& map) {
    reg->close_locked();
    for (auto& [id, e] : map) retire_entry(e);
  });
}

}  // namespace murvex::frpc
