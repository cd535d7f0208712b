// Placeholder bodies until the browser sign-in is built.
#include "sso/commands.hpp"

namespace murvex::sso {
namespace {
const char* const kNotBuilt = "浏览器登录尚未构建";
}

Result<Json> sso_begin(shell::App&, SsoState&, std::string, std::string) { return fail(kNotBuilt); }
Result<Json> sso_cancel(SsoState&) { return Json(nullptr); }
Result<Json> sso_reopen(shell::App&, SsoState&) { return fail(kNotBuilt); }
Result<void> emit_session_restored(shell::App& app) { return app.emit("session-restored", Json(nullptr)); }

}  // namespace murvex::sso
