#include "sso/pkce.hpp"

#include <array>
#include <cstdint>

#include "common/crypto.hpp"
#include "common/encoding.hpp"

namespace murvex::sso {

Result<std::string> random_b64url_32() {
  std::array<std::uint8_t, 32> bytes{};
  random_bytes(bytes);  // aborts when the operating system's random source fails
  return base64url_encode_nopad(bytes);
}

std::string pkce_challenge(std::string_view verifier) { return base64url_encode_nopad(sha256(verifier)); }

}  // namespace murvex::sso
