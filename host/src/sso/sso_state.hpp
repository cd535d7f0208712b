// The pending browser sign-in, if any, and the sign-in port that serves it.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/guarded.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::sso {

class CallbackServer;

struct PendingSso {
  std::string browser_url;                       // the address opened in the browser, kept for sso_reopen
  std::shared_ptr<std::atomic<bool>> cancelled;  // shared with the sign-in port
};

class SsoState : public Guarded<std::optional<PendingSso>> {
 public:
  SsoState();
  SsoState(const SsoState&) = delete;
  SsoState& operator=(const SsoState&) = delete;
  ~SsoState();

  // The sign-in port: opened at the first call (CallbackServer::open's texts when it cannot be) and
  // the same one at every later call, until stop().
  Result<std::shared_ptr<CallbackServer>> callback_server(shell::App& app);
  // Drops the pending sign-in and closes the port once its thread has ended: afterwards nothing here
  // touches the application again. The application calls it while it ends, before it goes away.
  void stop();

 private:
  std::mutex server_mutex_;
  std::shared_ptr<CallbackServer> server_;
};

}  // namespace murvex::sso
