// Logout: the account forgets its key, then the tunnel engine retires every tunnel.
#pragma once
#include "auth/session.hpp"
#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::app {

// Deletes the stored key; once that succeeded, stops every tunnel and deletes the tunnel
// configurations and tunnel logs. A refused deletion leaves everything as it was. From the start to
// the answer no tunnel starts (frpc::LogoutGate). A logout that comes while another runs waits for
// it and answers the same. Runs on the account lane of the runtime.
Result<Json> logout(shell::App& app, auth::Session& session);

}  // namespace murvex::app
