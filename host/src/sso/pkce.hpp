// The random values and the PKCE challenge (RFC 7636, method S256) of a browser sign-in.
#pragma once
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace murvex::sso {

// 32 random bytes as base64url without padding (43 characters); "随机源失败：{}" on failure.
Result<std::string> random_b64url_32();
// base64url without padding of the SHA-256 of the verifier's characters.
std::string pkce_challenge(std::string_view verifier);

}  // namespace murvex::sso
