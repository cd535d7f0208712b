// The URL parser and the egress allow-list that judges the page's request addresses.
#include "auth/url.hpp"

#include <cstdint>
#include <string_view>

#include "auth/http.hpp"
#include "auth/secret_key_path.hpp"
#include "check.hpp"

using namespace murvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auth::percent_decode(input);
  auth::form_urlencode(input);

  auto url = auth::parse_url(input);
  const bool allowed = auth::ensure_allowed_url(input).has_value();
  if (!url) {
    FUZZ_CHECK(!allowed);
    return 0;
  }
  FUZZ_CHECK(allowed == (url->scheme == "https" && auth::is_allowed_host(url->host)));
  auth::is_secret_key_path(url->path);

  // The request goes out to the serialisation, so it must read back as the URL the allow-list
  // judged. (URLs with a scheme without a default port are left out: the URL rules themselves do
  // not promise this for every one of them.)
  if (url->scheme == "http" || url->scheme == "https" || url->scheme == "ws" || url->scheme == "wss" ||
      url->scheme == "ftp") {
    const auto href = url->href_without_fragment();
    auto again = auth::parse_url(href);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->href_without_fragment() == href);
    FUZZ_CHECK(again->host == url->host && again->port == url->port && again->path == url->path);
  }
  return 0;
}
