// minisign signatures: a public key ("Ed" + key id + Ed25519 key) and a signature file whose
// signature covers either the file itself ("Ed") or its BLAKE2b-512 digest ("ED"), followed by a
// trusted comment with a global signature over the signature and that comment.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace murvex::shell::updater {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Accepts the key line itself ("RW…", base64 of 42 bytes) or the whole public key file, optionally
// base64-encoded as a whole (the form the configuration holds). Empty or malformed text fails.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 digest of the data
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The four-line signature file text.
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Checks the key id, the signature over the data and the global signature over the trusted comment.
Result<void> verify_minisign(std::string_view data, const MinisignSignature& signature, const MinisignPublicKey& key);

}  // namespace murvex::shell::updater
