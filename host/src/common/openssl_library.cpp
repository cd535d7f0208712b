/*
 * Loads libcrypto on first use and fills one process-wide table of its EVP entry points. load()
 * asks g_crypto for the table; its first get runs fill, which opens the library and lets resolve
 * look up each name, and later calls reuse that outcome.
 */
#include "common/openssl_library.hpp"

#include <string>

#include "common/shared_library.hpp"

namespace murvex::openssl {
namespace {

shared_library::Loaded<Library> g_crypto;

bool resolve(void* lib, Library& t) {
  const auto find = [lib](auto& slot, const char* name) { return shared_library::find(lib, slot, name); };
  // The && chain stops at the first name the library lacks; load_table then clears the table and
  // reports the error.
  return find(t.digest, "EVP_Digest") && find(t.sha256, "EVP_sha256") && find(t.blake2b512, "EVP_blake2b512") &&
         find(t.pkey_new_raw_public_key, "EVP_PKEY_new_raw_public_key") && find(t.pkey_free, "EVP_PKEY_free") &&
         find(t.md_ctx_new, "EVP_MD_CTX_new") && find(t.md_ctx_free, "EVP_MD_CTX_free") &&
         find(t.digest_verify_init, "EVP_DigestVerifyInit") && find(t.digest_verify, "EVP_DigestVerify");
}

std::string fill(Library& t) { return shared_library::load_table("libcrypto.so.3", "libcrypto", t, resolve); }

}  // namespace

Result<const Library*> load() { return g_crypto.get(fill); }

}  // namespace murvex::openssl
