// OpenSSL's libcrypto, loaded on the first digest or signature check rather than with the
// executable: the program needs it only to name tunnel files, to sign in and to check an update,
// none of which comes before the first window.
#pragma once
#include <openssl/evp.h>

#include "common/result.hpp"

namespace murvex::openssl {

// The entry points of libcrypto this program calls.
struct Library {
  decltype(&::EVP_Digest) digest;
  decltype(&::EVP_sha256) sha256;
  decltype(&::EVP_blake2b512) blake2b512;
  decltype(&::EVP_PKEY_new_raw_public_key) pkey_new_raw_public_key;
  decltype(&::EVP_PKEY_free) pkey_free;
  decltype(&::EVP_MD_CTX_new) md_ctx_new;
  decltype(&::EVP_MD_CTX_free) md_ctx_free;
  decltype(&::EVP_DigestVerifyInit) digest_verify_init;
  decltype(&::EVP_DigestVerify) digest_verify;
};

// Loads libcrypto once for the process; later calls answer the same library, or the same error
// ("libcrypto: …") when it could not be loaded.
Result<const Library*> load();

}  // namespace murvex::openssl
