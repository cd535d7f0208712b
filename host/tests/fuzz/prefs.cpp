// prefs.json as the preferences reader takes it; what it makes of a file is written back the same.
#include "app/prefs.hpp"

#include <cstdint>
#include <string_view>

#include "check.hpp"

using namespace murvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto prefs = app::parse_prefs(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(app::parse_prefs(app::serialize_prefs(prefs)) == prefs);
  return 0;
}
