// The tunnel registry: one entry per tunnel id, behind one mutex, plus the engine's test seams.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "auth/http.hpp"
#include "common/result.hpp"
#include "shell/plugins.hpp"

namespace murvex::frpc {

enum class TunnelStatus : std::uint8_t { Stopped = 0, Starting = 1, Running = 2, Errored = 3 };
std::string_view status_text(TunnelStatus s);

struct TunnelEntry {
  // Never reused within the process (generations restart at 0 after a logout, serials do not).
  std::uint64_t serial = 0;
  TunnelStatus status = TunnelStatus::Stopped;
  std::uint64_t generation = 0;
  std::uint32_t attempts = 0;
  bool user_stopped = false;
  bool launch_failed = false;
  std::optional<std::int64_t> started_at;
  std::map<std::string, bool> proxies;
  std::shared_ptr<shell::Child> child;
};

// Who may act on a tunnel: the entry of this serial at this generation.
struct Owner {
  std::string id;
  std::uint64_t serial = 0;
  std::uint64_t generation = 0;
};

// Waits out a back-off and then runs the continuation (on some other thread).
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleep_then(std::chrono::seconds delay, std::function<void()> then) = 0;
};

using HttpClientFactory = std::function<Result<std::unique_ptr<auth::HttpClient>>(std::uint64_t timeout_ms)>;

class FrpcRegistry {
 public:
  using Map = std::map<std::string, TunnelEntry>;

  FrpcRegistry() = default;

  // Runs f with the map under the registry lock.
  template <class F>
  auto with(F&& f) -> decltype(f(std::declval<Map&>())) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(map_);
  }

  // The entry of id, created with the defaults (and a fresh serial) when absent. Lock held.
  TunnelEntry& entry_locked(const std::string& id);
  // Whether owner's entry still exists at owner's serial and generation. Lock held.
  bool current_locked(const Owner& owner) const;
  // After the stop-all at exit no start spawns a process any more: a start that was already on its
  // way (a configuration sync's restart, a reconnection) would leave one running after the
  // application. Lock held.
  void close_locked() { closed_ = true; }
  bool closed_locked() const { return closed_; }

  // Logout's gate. Every start of a tunnel (a start, a restart, a configuration sync's storing and
  // restart, a reconnection) holds a pass from before it changes anything until it has stored its
  // process; no pass is given while a logout is in progress, and the logout's clean-up begins only
  // once every pass given before it has come back. So no start begins during a logout, and each
  // that began before it has stored its process by the time the clean-up looks for processes.
  // Lock held:
  bool logout_in_progress_locked() const { return logouts_ != 0; }
  // false while a logout is in progress.
  bool take_start_pass_locked();
  // These take the lock themselves:
  void return_start_pass();
  void begin_logout();
  void end_logout();
  // Waits until every pass given out has come back; the lock is free while it waits.
  void wait_for_start_passes();

  // Seams: the back-off sleeper (default: the async runtime's timer) and the HTTP client factory
  // (default: auth::build_http_client). Set before use; never changed while tunnels run.
  void set_sleeper(std::shared_ptr<Sleeper> s);
  std::shared_ptr<Sleeper> sleeper() const;
  void set_http_client_factory(HttpClientFactory f);
  HttpClientFactory http_client_factory() const;

 private:
  std::mutex mutex_;
  Map map_;
  std::uint64_t next_serial_ = 1;
  bool closed_ = false;
  unsigned logouts_ = 0;
  unsigned start_passes_ = 0;
  std::condition_variable passes_back_;

  mutable std::mutex seams_mutex_;
  std::shared_ptr<Sleeper> sleeper_;
  HttpClientFactory http_factory_;
};

}  // namespace murvex::frpc
