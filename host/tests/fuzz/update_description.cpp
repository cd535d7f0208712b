// The update description the updater fetches, read against the running version.
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "shell/updater/description.hpp"
#include "shell/updater/version.hpp"

using namespace murvex::shell::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::string_view kCurrent = "2.0.5";
  auto offer = parse_description(std::string_view(reinterpret_cast<const char*>(data), size), kPlatform, kCurrent);
  if (!offer || !*offer) return 0;
  // An offer is always a newer version.
  auto offered = parse_semver((*offer)->version);
  FUZZ_CHECK(offered && compare(*offered, *parse_semver(kCurrent)) == std::strong_ordering::greater);
  return 0;
}
