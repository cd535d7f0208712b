// The account commands, called by the dispatcher with decoded arguments.
// Each answers the command's JSON value or its error text.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "auth/session.hpp"
#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::auth {

struct ApiRequestArgs {
  std::string url;
  std::string method;
  std::map<std::string, std::string> headers;
  std::optional<std::string> body;
  std::optional<std::uint64_t> timeout_ms;
};

// Runs on a worker of the async runtime.
Result<Json> api_request(shell::App& app, Session& session, ApiRequestArgs args);
Result<Json> has_session(Session& session);
// Deletes the stored key and forgets it; a refused deletion keeps both.
Result<void> sign_out(shell::App& app, Session& session);

// The start-up read of the stored key: a non-empty text, or nothing on any failure.
std::optional<std::string> read_stored_secret_key(shell::CredentialStore& store);

}  // namespace murvex::auth
