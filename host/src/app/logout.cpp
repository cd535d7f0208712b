#include "app/logout.hpp"

#include "auth/commands.hpp"
#include "frpc/lifecycle.hpp"

namespace murvex::app {

Result<Json> logout(shell::App& app, auth::Session& session) {
  frpc::LogoutGate gate(app);
  MURVEX_TRY(auth::sign_out(app, session));
  gate.retire_tunnels();
  return Json(nullptr);
}

}  // namespace murvex::app
