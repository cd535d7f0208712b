// The browser sign-in commands, called by the dispatcher with decoded arguments.
#pragma once
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"
#include "sso/sso_state.hpp"

namespace murvex::sso {

Result<Json> sso_begin(shell::App& app, SsoState& state, std::string dashboard_url, std::string api_url);
Result<Json> sso_cancel(SsoState& state);
Result<Json> sso_reopen(shell::App& app, SsoState& state);

// Sends "session-restored" with a null payload to every window.
void emit_session_restored(shell::App& app);

}  // namespace murvex::sso
