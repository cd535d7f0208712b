// The secret key in the credential store: the item (service com.murvex.client, account
// "secret_key") and the steps that keep it in step with Session.
#pragma once
#include <optional>
#include <string>

#include "auth/session.hpp"
#include "common/result.hpp"
#include "shell/plugins.hpp"

namespace murvex::auth {

// Writes the key to the store, then into Session. When the write fails the item is deleted and
// Session cleared, and the failure is "保存凭证失败：{}".
Result<void> store_secret_key(shell::CredentialStore& store, Session& session, const std::string& key);

}  // namespace murvex::auth
