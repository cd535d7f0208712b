#include "common/openssl_library.hpp"

#include <mutex>
#include <string>

#include "common/shared_library.hpp"

namespace murvex::openssl {
namespace {

Library g_library{};
std::string g_error;

bool resolve(void* lib) {
  const auto find = [lib](auto& slot, const char* name) { return shared_library::find(lib, slot, name); };
  return find(g_library.digest, "EVP_Digest") && find(g_library.sha256, "EVP_sha256") &&
         find(g_library.blake2b512, "EVP_blake2b512") &&
         find(g_library.pkey_new_raw_public_key, "EVP_PKEY_new_raw_public_key") &&
         find(g_library.pkey_free, "EVP_PKEY_free") && find(g_library.md_ctx_new, "EVP_MD_CTX_new") &&
         find(g_library.md_ctx_free, "EVP_MD_CTX_free") && find(g_library.digest_verify_init, "EVP_DigestVerifyInit") &&
         find(g_library.digest_verify, "EVP_DigestVerify");
}

void load_once() { g_error = shared_library::load_table("libcrypto.so.3", "libcrypto", g_library, resolve); }

std::once_flag g_once;

}  // namespace

Result<const Library*> load() {
  std::call_once(g_once, load_once);
  if (!g_error.empty()) return fail(g_error);
  return &g_library;
}

}  // namespace murvex::openssl
