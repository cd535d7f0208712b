// minisign public keys (the configured key text) and signature files (from the update description).
#include "shell/updater/minisign.hpp"

#include <cstdint>
#include <string_view>

using namespace murvex::shell::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto key = parse_minisign_public_key(text);
  auto signature = parse_minisign_signature(text);
  if (signature) {
    // A key with the signature's id, so that verifying gets past the id to both signatures.
    MinisignPublicKey with_id = key ? *key : MinisignPublicKey{};
    with_id.key_id = signature->key_id;
    (void)verify_minisign(text, *signature, with_id);
  }
  return 0;
}
