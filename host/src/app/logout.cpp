#include "app/logout.hpp"

#include <future>
#include <mutex>

#include "auth/commands.hpp"
#include "frpc/lifecycle.hpp"

namespace murvex::app {
namespace {

// One logout from its start to its answer. From its start no tunnel starts; the tunnels are
// retired only once the key is gone from the keychain.
Result<Json> log_out_once(shell::App& app, auth::Session& session) {
  frpc::LogoutGate gate(app);
  MURVEX_TRY(auth::sign_out(app, session));
  gate.retire_tunnels();
  return Json(nullptr);
}

// The logout under way, if any. Logouts never run side by side (the user's confirmation and the
// page's session-expired path can meet): one that comes while another runs waits for that one and
// answers what it answered, which is how the account then stands.
struct LogoutUnderWay {
  std::mutex mutex;
  std::shared_future<Result<Json>> outcome;  // valid while a logout runs
};

LogoutUnderWay& under_way() {
  static LogoutUnderWay state;
  return state;
}

}  // namespace

Result<Json> logout(shell::App& app, auth::Session& session) {
  auto& state = under_way();
  std::promise<Result<Json>> mine;
  std::shared_future<Result<Json>> running;
  {
    std::lock_guard lock(state.mutex);
    if (state.outcome.valid())
      running = state.outcome;
    else
      state.outcome = mine.get_future().share();
  }
  if (running.valid()) return running.get();

  Result<Json> outcome = log_out_once(app, session);
  {
    std::lock_guard lock(state.mutex);
    state.outcome = {};
  }
  mine.set_value(outcome);
  return outcome;
}

}  // namespace murvex::app
