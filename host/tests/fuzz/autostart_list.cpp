// autostart.json as the per-tunnel autostart reader takes it; the list it reads is written back
// and reads the same.
#include "frpc/autostart_list.hpp"

#include <cstdint>
#include <string_view>

#include "check.hpp"

using namespace murvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto ids = frpc::parse_autostart_list(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(frpc::parse_autostart_list(frpc::serialize_autostart_list(ids)) == ids);
  return 0;
}
