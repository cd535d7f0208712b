// libcurl easy handles for HTTPS, one per request: https only (redirects too), the peer and its host
// name verified against the given roots and nothing else (never the system store), no signals,
// HTTP/2 where the server offers it, and a limit on the body's size. The account's client and the
// updater's downloads start here.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/curl_library.hpp"
#include "common/result.hpp"

namespace murvex {

struct CurlCleanup {
  void operator()(CURL* handle) const { curl::loaded().easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

// A fresh handle with the settings above, libcurl loaded first (common/curl_library.hpp). A body
// whose declared length passes max_body_bytes ends the transfer with CURLE_FILESIZE_EXCEEDED; one
// sent without a length the caller's write function must stop. The error names the step that failed
// and libcurl's text ("CAINFO_BLOB: …").
Result<CurlHandle> https_handle(std::string_view trust_pem, std::uint64_t max_body_bytes);

}  // namespace murvex
