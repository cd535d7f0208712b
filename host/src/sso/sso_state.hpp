// The pending browser sign-in, if any, and the loopback listeners of the sign-ins begun.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/guarded.hpp"

namespace murvex::sso {

struct PendingSso {
  std::string browser_url;                       // the address opened in the browser, kept for sso_reopen
  std::shared_ptr<std::atomic<bool>> cancelled;  // shared with the callback listener
};

class SsoState : public Guarded<std::optional<PendingSso>> {
 public:
  SsoState() = default;
  SsoState(const SsoState&) = delete;
  SsoState& operator=(const SsoState&) = delete;
  ~SsoState();

  // Runs one sign-in's listener on a thread owned here; `cancel` is that sign-in's flag. Listeners
  // that have ended are joined first. Throws std::system_error when no thread can be started.
  void start_listener(std::shared_ptr<std::atomic<bool>> cancel, std::function<void()> body);
  // Cancels every sign-in and waits until each listener has ended: afterwards none of them touches
  // the application again. The application calls it while it ends, before it goes away.
  void stop();

 private:
  struct Listener {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::mutex listeners_mutex_;
  std::vector<Listener> listeners_;
};

}  // namespace murvex::sso
