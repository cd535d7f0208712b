#include "app/logout.hpp"

#include "auth/commands.hpp"
#include "frpc/lifecycle.hpp"

namespace murvex::app {

Result<Json> logout(shell::App& app, auth::Session& session) {
  MURVEX_TRY(auth::sign_out(app, session));
  frpc::logout_cleanup(app);
  return Json(nullptr);
}

}  // namespace murvex::app
