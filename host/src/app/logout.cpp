#include "app/logout.hpp"

#include "auth/commands.hpp"
#include "frpc/lifecycle.hpp"

namespace murvex::app {

Result<Json> logout(shell::App& app, auth::Session& session) {
  if (auto signed_out = auth::sign_out(app, session); !signed_out) return fail(signed_out.error());
  frpc::logout_cleanup(app);
  return Json(nullptr);
}

}  // namespace murvex::app
