// The session command, signing out, the start-up read and the storing of a new key.

#include "auth/commands.hpp"
#include "auth/secret_key_store.hpp"

namespace murvex::auth {

Result<Json> has_session(Session& session) {
  // The key counts only when present and non-empty, in line with Session's rule that empty means
  // signed out.
  return Json(session.with([](const std::optional<std::string>& token) { return token && !token->empty(); }));
}

Result<void> sign_out(shell::App& app, Session& session) {
  auto removed = app.credentials().remove(kKeychainService, kKeychainAccount);
  // Memory is cleared only after the store's deletion succeeds, so a refused deletion leaves the
  // key both stored and in Session.
  if (!removed) return fail("退出登录失败：" + removed.error());
  session.set(std::nullopt);
  return {};
}

std::optional<std::string> read_stored_secret_key(shell::CredentialStore& store) {
  auto r = store.read(kKeychainService, kKeychainAccount);
  if (!r || !r->has_value() || (*r)->empty()) return std::nullopt;
  return **r;
}

Result<void> store_secret_key(shell::CredentialStore& store, Session& session, const std::string& key) {
  auto written = store.write(kKeychainService, kKeychainAccount, key);
  if (!written) {
    (void)store.remove(kKeychainService, kKeychainAccount);
    session.set(std::nullopt);
    return fail("保存凭证失败：" + written.error());
  }
  // Session takes the key only after the store holds it.
  session.set(key);
  return {};
}

}  // namespace murvex::auth
