// The supervisor of one frpc process: turns its output into tunnel log lines, status and proxy
// changes, and decides what its end means (stop, back-off reconnection, or launch fault).
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "frpc/registry.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

// What one frpc output line means.
struct LineMeaning {
  std::string_view level;                             // "ERR", "WARN", "OK" or "INFO"
  std::optional<TunnelStatus> status;                 // Running or Errored
  std::optional<std::pair<std::string, bool>> proxy;  // proxy name, started
};
LineMeaning classify_line(std::string_view line);

// The lines of one output event: decoded (invalid UTF-8 replaced), split at line feeds, trailing
// white space removed, empty lines skipped.
std::vector<std::string> output_lines(std::string_view bytes);

// Receives the runner's events. Events that arrive before start() (the process handle is not yet
// stored in the registry) are held and handled by start(); handling never runs twice at once. The
// runner's reader waits until its event has been handled (by itself, or by start() when it came
// before), so that it reads no further meanwhile: the held events stay few, a process that writes
// faster than its lines are handled waits for them, and start() returns once it has handled what
// came before it.
class Supervisor {
 public:
  Supervisor(shell::App& app, Owner owner)
      : app_(app), owner_(std::move(owner)), starter_(std::this_thread::get_id()) {}

  void on_event(shell::ChildEvent ev);
  void start();
  // The start was superseded: drop everything, now and later.
  void discard();

 private:
  void drain(std::unique_lock<std::mutex>& lock);
  void handle(const shell::ChildEvent& ev);
  void on_output(const std::string& bytes);
  void on_error(const std::string& text);
  void on_terminated(const shell::ChildEvent& ev);

  shell::App& app_;
  const Owner owner_;
  bool had_output_ = false;

  const std::thread::id starter_;  // the thread that spawns the process and then calls start()

  std::mutex mutex_;  // guards the queue and the fields below only, never held while handling
  std::condition_variable handled_;
  std::deque<shell::ChildEvent> queue_;
  bool started_ = false, busy_ = false, discarded_ = false;
  std::thread::id handler_;  // the thread handling the queue while busy_
};

// After the back-off: start again if `owner` still owns the tunnel.
void reconnect(shell::App& app, const Owner& owner);
// Runs reconnect after the delay, on the registry's sleeper.
void schedule_reconnect(shell::App& app, const Owner& owner, std::chrono::seconds delay);
// How long a reconnection that met a logout in progress waits before it tries again.
inline constexpr std::chrono::seconds kReconnectDuringLogout{1};

}  // namespace murvex::frpc
