/*
 * Supervises one frpc child process: its events are queued and handled one at a time, output lines
 * are turned into log levels, statuses and proxy states, and an unexpected exit leads to a
 * backed-off reconnection. on_event queues each event and lets one thread at a time drain the
 * queue; start lets draining begin once the starter is ready, and discard drops pending and future
 * events. Every registry write is checked with current_locked against owner_, so a stop, restart
 * or logout that replaced the owner is never overwritten. A reconnection runs through
 * schedule_reconnect and reconnect, which start again only while the same owner still holds the
 * tunnel.
 */
#include "frpc/supervisor.hpp"

#include <algorithm>
#include <limits>

#include "common/encoding.hpp"
#include "frpc/backoff.hpp"
#include "frpc/events.hpp"
#include "frpc/lifecycle.hpp"
#include "frpc/log.hpp"
#include "frpc/text.hpp"
#include "frpc/tunnel_log.hpp"
#include "shell/log.hpp"
#include "shell/runtime.hpp"

namespace murvex::frpc {
namespace {

bool has(std::string_view s, std::string_view needle) { return s.find(needle) != std::string_view::npos; }

std::string code_text(const std::optional<int>& code) {
  // Exit codes appear in the log lines as Some(n) or None.
  return code ? "Some(" + std::to_string(*code) + ")" : std::string("None");
}

// The bracketed name right before the marker: "... [ssh-1] start proxy success" gives "ssh-1".
std::optional<std::string> proxy_name(std::string_view line, std::string_view marker) {
  // The text before the marker is trimmed at its end so a trailing space does not hide the closing
  // bracket; for "[ssh-1] start proxy success" the text before is "[ssh-1]" and the name is
  // "ssh-1".
  std::string_view before = trim_space_end(line.substr(0, line.find(marker)));
  auto close = before.rfind(']');
  if (close == std::string_view::npos) return std::nullopt;
  auto open = before.rfind('[', close);
  if (open == std::string_view::npos) return std::nullopt;
  auto name = trim_space(before.substr(open + 1, close - open - 1));
  // Empty brackets, "[]" or brackets holding only spaces, give no name.
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

class RuntimeSleeper : public Sleeper {
 public:
  explicit RuntimeSleeper(shell::Runtime& rt) : rt_(rt) {}
  void sleep_then(std::chrono::seconds delay, std::function<void()> then) override {
    // The delay is converted to milliseconds for the runtime's timer, which then runs the
    // continuation.
    rt_.after(std::chrono::duration_cast<std::chrono::milliseconds>(delay), std::move(then));
  }

 private:
  shell::Runtime& rt_;
};

}  // namespace

LineMeaning classify_line(std::string_view line) {
  LineMeaning m;
  // The level checks run in this order, so a line holding both "[E]" and "success" is ERR.
  m.level = has(line, "[E]") ? "ERR" : has(line, "[W]") ? "WARN" : has(line, "success") ? "OK" : "INFO";
  // A "login to server success" line marks the tunnel running, and a failed login or a connection
  // error marks it errored; any other line leaves the status unchanged.
  if (has(line, "login to server success"))
    m.status = TunnelStatus::Running;
  else if ((has(line, "login to") && has(line, "server failed")) || has(line, "connect to server error"))
    m.status = TunnelStatus::Errored;
  std::string_view marker;
  bool up = false;
  // Only "start proxy success" marks a proxy up; "start error" records it as down.
  if (has(line, "start proxy success"))
    marker = "start proxy success", up = true;
  else if (has(line, "start error"))
    marker = "start error";
  if (!marker.empty())
    if (auto name = proxy_name(line, marker)) m.proxy = std::make_pair(std::move(*name), up);
  return m;
}

std::vector<std::string> output_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  const std::string text = utf8_lossy(bytes);
  std::string_view rest = text;
  for (;;) {
    auto nl = rest.find('\n');
    // Each line is trimmed at its end by trim_space_end, and lines left empty are dropped.
    auto piece = trim_space_end(rest.substr(0, nl));
    if (!piece.empty()) lines.emplace_back(piece);
    // The last piece is taken before the loop ends, so input ending in a line feed adds no extra
    // line.
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return lines;
}

void Supervisor::on_event(shell::ChildEvent ev) {
  std::unique_lock lock(mutex_);
  // Once discarded, every event is dropped as soon as it arrives.
  if (discarded_) return;
  queue_.push_back(std::move(ev));
  const auto self = std::this_thread::get_id();
  // Never waits for itself: an event from the handling thread, or from the starting thread before
  // its start(), is handled by that thread's own drain.
  if ((busy_ && handler_ == self) || (!started_ && self == starter_)) return;
  // Other threads wait until the supervisor has started and no drain is running, then drain the
  // queue themselves, including events queued by other threads; a discard wakes them so they
  // return.
  handled_.wait(lock, [&] { return discarded_ || (started_ && !busy_); });
  if (!discarded_) drain(lock);
}

void Supervisor::start() {
  std::unique_lock lock(mutex_);
  // A second start, or a start after discard, does nothing.
  if (discarded_ || started_) return;
  started_ = true;
  // Events queued before start, including those from the starting thread, are handled here by the
  // starter.
  if (!busy_) drain(lock);
}

void Supervisor::discard() {
  std::lock_guard lock(mutex_);
  discarded_ = true;
  // Queued events are thrown away, and handled_ is notified so every waiting thread returns.
  queue_.clear();
  handled_.notify_all();
}

void Supervisor::drain(std::unique_lock<std::mutex>& lock) {
  busy_ = true;
  handler_ = std::this_thread::get_id();
  while (!queue_.empty() && !discarded_) {
    auto ev = std::move(queue_.front());
    queue_.pop_front();
    // The lock is free while an event is handled, so new events can be queued meanwhile; this same
    // loop picks them up.
    lock.unlock();
    handle(ev);
    lock.lock();
  }
  busy_ = false;
  // Clearing handler_ ends the same-thread shortcut in on_event, and the notify lets a waiting
  // thread take over.
  handler_ = {};
  handled_.notify_all();
}

void Supervisor::handle(const shell::ChildEvent& ev) {
  switch (ev.kind) {
    case shell::ChildEvent::Kind::Stdout:
    case shell::ChildEvent::Kind::Stderr:
      on_output(ev.data);
      break;
    case shell::ChildEvent::Kind::Error:
      on_error(ev.data);
      break;
    case shell::ChildEvent::Kind::Terminated:
      on_terminated(ev);
      // Whatever comes next (a reconnection, a new start) opens the log again; a tunnel stopped for
      // good holds no descriptor.
      release_tunnel_log(app_, owner_.id);
      break;
  }
}

void Supervisor::on_output(const std::string& bytes) {
  auto* reg = app_.state().try_get<FrpcRegistry>();
  // Output from a process that no longer owns the tunnel is dropped entirely, its log lines
  // included.
  if (!reg || !reg->with([&](FrpcRegistry::Map&) { return reg->current_locked(owner_); })) return;
  for (const auto& line : output_lines(bytes)) {
    // Set only for a non-empty line; on_terminated uses it to tell an exit with no output at all
    // from one after output.
    had_output_ = true;
    auto meaning = classify_line(line);
    log_tunnel_line(app_, owner_.id, meaning.level, line);
    if (meaning.level == "ERR") frpc_log()->error("[frpc:{}] {}", owner_.id, line);
    if (meaning.level == "WARN") frpc_log()->warn("[frpc:{}] {}", owner_.id, line);
    // Status and proxy writes apply only while this process still owns the tunnel, checked in the
    // same locked step as the write: a stop that came in meanwhile is never overwritten.
    if (meaning.status) set_tunnel_status_if_current(app_, owner_, *meaning.status);
    if (meaning.proxy) {
      // The proxy map is copied under the lock so the event can be emitted after the lock is
      // released.
      std::optional<std::map<std::string, bool>> copy = reg->with([&](FrpcRegistry::Map& map) {
        std::optional<std::map<std::string, bool>> c;
        if (!reg->current_locked(owner_)) return c;
        auto& proxies = map.at(owner_.id).proxies;
        proxies[meaning.proxy->first] = meaning.proxy->second;
        c = proxies;
        return c;
      });
      if (copy) emit_tunnel_proxies(app_, owner_.id, *copy);
    }
  }
}

void Supervisor::on_error(const std::string& text) {
  // Process errors are only logged here; they change no status.
  frpc_log()->error("[frpc:{}] 进程错误：{}", owner_.id, text);
  log_tunnel_line(app_, owner_.id, "ERR", "frpc 进程错误：" + text);
}

void Supervisor::on_terminated(const shell::ChildEvent& ev) {
  auto* reg = app_.state().try_get<FrpcRegistry>();
  if (!reg) return;
  struct Seen {
    bool current = false;
    bool user_stopped = false;
    std::uint32_t attempts = 0;
  };
  Seen seen = reg->with([&](FrpcRegistry::Map& map) {
    Seen s;
    if (!reg->current_locked(owner_)) return s;
    auto& e = map.at(owner_.id);
    e.child.reset();  // already ended: released, not killed
    return Seen{true, e.user_stopped, e.attempts};
  });
  if (!seen.current) return;  // a newer start, a stop or the logout owns the tunnel now
  if (seen.user_stopped) {
    set_tunnel_status_if_current(app_, owner_, TunnelStatus::Stopped);
    return;
  }
  const auto code = code_text(ev.exit_code);
  // An exit with no output line at all counts as a launch failure: the status becomes errored with
  // the launch cause, and no reconnection is scheduled.
  if (!had_output_) {
    frpc_log()->warn("[frpc] 零输出退出 tunnel={} code={}（本机核心组件故障·不重连）", owner_.id, code);
    std::string detail = ev.exit_code ? "frpc 异常退出（退出码 " + std::to_string(*ev.exit_code) + "），未产生任何输出"
                                      : std::string("frpc 异常退出，未产生任何输出");
    set_tunnel_status_if_current(app_, owner_, TunnelStatus::Errored, detail, kLaunchCause);
    log_tunnel_line(app_, owner_.id, "ERR",
                    "frpc 启动后立即异常退出且无任何输出，疑似被安全软件拦截或组件损坏，已停止重连");
    return;
  }

  frpc_log()->warn("[frpc] 非预期退出 tunnel={} code={}（将退避重连）", owner_.id, code);
  std::optional<std::string> detail;
  if (ev.exit_code) detail = "退出码 " + std::to_string(*ev.exit_code);
  set_tunnel_status_if_current(app_, owner_, TunnelStatus::Errored, detail);
  // The delay comes from the attempt count seen before this exit; the count is then raised by one,
  // saturating at the uint32 maximum.
  const auto delay = backoff_delay(seen.attempts);
  const std::uint32_t next =
      seen.attempts == std::numeric_limits<std::uint32_t>::max() ? seen.attempts : seen.attempts + 1;
  reg->with([&](FrpcRegistry::Map& map) {
    // The raised count is stored only if this owner is still current, so a stop or a newer start
    // meanwhile keeps its own count.
    if (reg->current_locked(owner_)) map.at(owner_.id).attempts = next;
  });
  log_tunnel_line(app_, owner_.id, "WARN",
                  "frpc 退出，" + std::to_string(delay.count()) + "s 后重连（第 " + std::to_string(next) + " 次）…");

  schedule_reconnect(app_, owner_, delay);
}

void schedule_reconnect(shell::App& app, const Owner& owner, std::chrono::seconds delay) {
  auto* reg = app.state().try_get<FrpcRegistry>();
  auto sleeper = reg ? reg->sleeper() : nullptr;
  // When there is no registry, or no sleeper was set in it, the runtime's timer is used.
  if (!sleeper) sleeper = std::make_shared<RuntimeSleeper>(app.runtime());
  // The continuation keeps app by reference and a copy of the owner, so the reconnection checks
  // ownership against the owner at the time of the exit.
  sleeper->sleep_then(delay, [&app, owner] { reconnect(app, owner); });
}

void reconnect(shell::App& app, const Owner& owner) {
  auto outcome = start_tunnel_for(app, owner);
  // During a logout the reconnection waits: after a logout whose keychain deletion failed the tunnel
  // reconnects as before, after one that succeeded its entry is gone and the next try ends silently.
  if (outcome.logging_out) return schedule_reconnect(app, owner, kReconnectDuringLogout);
  // A superseded start and a successful one both end here with nothing more logged.
  if (outcome.superseded || outcome.result) return;
  const auto& e = outcome.result.error();
  frpc_log()->error("[frpc] 重连失败 tunnel={}: {}", owner.id, e);
  log_tunnel_line(app, owner.id, "ERR", "frpc 重连失败：" + e);
  // The errored status is written against outcome.owner, the owner after this start attempt, so it
  // applies only if nothing newer has taken the tunnel.
  set_tunnel_status_if_current(app, outcome.owner, TunnelStatus::Errored, "重连失败：" + e);
}

}  // namespace murvex::frpc
