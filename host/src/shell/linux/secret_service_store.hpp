// The credential store on the Secret Service, with the bound on a deletion that the tests shorten.
#pragma once
#include <chrono>
#include <memory>

#include "shell/plugins.hpp"

namespace murvex::shell {

// How long a deletion (logout's) may take before it fails as "钥匙串在 10 秒内没有响应". A keyring
// that answers at all takes milliseconds, a second or two when the bus has to start it first, and a
// deletion never waits for the user (nothing is unlocked); beyond ten seconds it has stopped
// answering, and the page shows the logout busy until then. GDBus's own time-out would be 25 seconds
// for each bus call. Reads and writes keep that one: they may put up the keyring's unlock prompt,
// and a user typing a password there must not be cut off.
inline constexpr std::chrono::milliseconds kKeychainDeletionBound{10000};

std::unique_ptr<CredentialStore> make_secret_service_store(std::chrono::milliseconds deletion_bound);

}  // namespace murvex::shell
