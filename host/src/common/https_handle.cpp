/*
 * Builds a libcurl easy handle that is restricted to HTTPS, trusts only the given PEM roots and
 * caps the declared body size. If libcurl refuses any option, the handle is discarded and the
 * error names that option.
 */
#include "common/https_handle.hpp"

#include <string>
#include <utility>

namespace murvex {

Result<CurlHandle> https_handle(std::string_view trust_pem, std::uint64_t max_body_bytes) {
  MURVEX_TRY_VALUE(lib, curl::load());
  CurlHandle handle(lib->easy_init());
  if (!handle) return fail("curl_easy_init failed");
  CURL* h = handle.get();
  // CURL_BLOB_COPY makes libcurl keep its own copy, so trust_pem need not outlive this call.
  curl_blob trust{const_cast<char*>(trust_pem.data()), trust_pem.size(), CURL_BLOB_COPY};
  // Every option is set in the order listed before any result is checked. Null CAINFO and CAPATH
  // remove libcurl's default bundle locations, so only the blob is trusted.
  const std::pair<CURLcode, const char*> steps[] = {
      {lib->easy_setopt(h, CURLOPT_NOSIGNAL, 1L), "NOSIGNAL"},
      {lib->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"), "PROTOCOLS_STR"},
      {lib->easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"), "REDIR_PROTOCOLS_STR"},
      {lib->easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS)), "HTTP_VERSION"},
      {lib->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L), "SSL_VERIFYPEER"},
      {lib->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L), "SSL_VERIFYHOST"},
      {lib->easy_setopt(h, CURLOPT_CAINFO, nullptr), "CAINFO"},
      {lib->easy_setopt(h, CURLOPT_CAPATH, nullptr), "CAPATH"},
      {lib->easy_setopt(h, CURLOPT_CAINFO_BLOB, &trust), "CAINFO_BLOB"},
      {lib->easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body_bytes)), "MAXFILESIZE_LARGE"},
  };
  // The first failure in the order listed is the one reported.
  for (const auto& [code, name] : steps)
    if (code != CURLE_OK) return fail(std::string(name) + ": " + lib->easy_strerror(code));
  return handle;
}

}  // namespace murvex
