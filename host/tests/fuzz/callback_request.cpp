// The request line a browser (or anything else on this machine) sends to the sign-in's loopback
// listener.
#include "sso/callback_request.hpp"

#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "common/encoding.hpp"

using namespace murvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto request = sso::parse_callback_request(std::string_view(reinterpret_cast<const char*>(data), size));
  if (request.kind != sso::CallbackRequest::Kind::Callback) FUZZ_CHECK(request.params.empty());
  for (const auto& [key, value] : request.params) {
    FUZZ_CHECK(key == "code" || key == "state" || key == "error");
    // The values reach the code exchange and the page's events as text.
    FUZZ_CHECK(is_valid_utf8(value));
  }
  return 0;
}
