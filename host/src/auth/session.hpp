// The signed-in account's secret key, in memory.
#pragma once
#include <optional>
#include <string>

#include "common/guarded.hpp"

namespace murvex::auth {

// Empty or absent means signed out; writers store only non-empty keys.
struct Session : Guarded<std::optional<std::string>> {};

// Keychain item of the secret key.
inline constexpr const char* kKeychainService = "com.murvex.client";
inline constexpr const char* kKeychainAccount = "secret_key";

}  // namespace murvex::auth
