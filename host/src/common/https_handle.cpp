#include "common/https_handle.hpp"

#include <mutex>
#include <string>
#include <utility>

namespace murvex {

Result<CurlHandle> https_handle(std::string_view trust_pem) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CurlHandle handle(curl_easy_init());
  if (!handle) return fail("curl_easy_init failed");
  CURL* h = handle.get();
  curl_blob trust{const_cast<char*>(trust_pem.data()), trust_pem.size(), CURL_BLOB_COPY};
  const std::pair<CURLcode, const char*> steps[] = {
      {curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L), "NOSIGNAL"},
      {curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"), "PROTOCOLS_STR"},
      {curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"), "REDIR_PROTOCOLS_STR"},
      {curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS)), "HTTP_VERSION"},
      {curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L), "SSL_VERIFYPEER"},
      {curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L), "SSL_VERIFYHOST"},
      {curl_easy_setopt(h, CURLOPT_CAINFO, nullptr), "CAINFO"},
      {curl_easy_setopt(h, CURLOPT_CAPATH, nullptr), "CAPATH"},
      {curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &trust), "CAINFO_BLOB"},
  };
  for (const auto& [code, name] : steps)
    if (code != CURLE_OK) return fail(std::string(name) + ": " + curl_easy_strerror(code));
  return handle;
}

}  // namespace murvex
