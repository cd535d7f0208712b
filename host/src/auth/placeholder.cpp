// Placeholder bodies until the account subsystem is built.
#include "auth/commands.hpp"

namespace murvex::auth {
namespace {
const char* const kNotBuilt = "账户功能尚未构建";
}

// Fails every call with the not-built text, whatever the arguments.
Result<Json> api_request(shell::App&, Session&, ApiRequestArgs) { return fail(kNotBuilt); }
Result<Json> has_session(Session& session) {
  // A session counts only for a present, non-empty key; an empty string reads as signed out.
  auto token = session.get();
  return Json(token.has_value() && !token->empty());
}
Result<Json> logout(shell::App&, Session&) { return fail(kNotBuilt); }

std::optional<std::string> read_stored_secret_key(shell::CredentialStore& store) {
  auto r = store.read(kKeychainService, kKeychainAccount);
  // A failed read, an absent item and an empty stored value all give nothing, so callers need not
  // tell them apart.
  if (!r || !r->has_value() || (*r)->empty()) return std::nullopt;
  return **r;
}

}  // namespace murvex::auth

#include "auth/http.hpp"

namespace murvex::auth {
// Every URL is refused here, and no client is ever built below.
Result<void> ensure_allowed_url(std::string_view) { return fail("账户功能尚未构建"); }
Result<std::unique_ptr<HttpClient>> build_http_client(std::uint64_t) { return fail("账户功能尚未构建"); }
}  // namespace murvex::auth
