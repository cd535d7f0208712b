#include "sso/sso_state.hpp"

#include "sso/callback_server.hpp"

namespace murvex::sso {

SsoState::SsoState() = default;

SsoState::~SsoState() { stop(); }

Result<std::shared_ptr<CallbackServer>> SsoState::callback_server(shell::App& app) {
  std::lock_guard lock(server_mutex_);
  if (!server_) {
    // The port's thread never takes this lock, so opening it under the lock waits for nothing.
    auto opened = CallbackServer::open(app);
    MURVEX_TRY(opened);
    server_ = std::move(*opened);
  }
  return server_;
}

void SsoState::stop() {
  with([](std::optional<PendingSso>& pending) { pending.reset(); });
  std::shared_ptr<CallbackServer> ending;
  {
    std::lock_guard lock(server_mutex_);
    ending.swap(server_);
  }
  if (ending) ending->stop();
}

}  // namespace murvex::sso
