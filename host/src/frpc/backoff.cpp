/*
 * Doubles the restart wait with each earlier exit: 3 earlier exits give 8 seconds, and 5 or more
 * give 30.
 */
#include "frpc/backoff.hpp"

#include <algorithm>

namespace murvex::frpc {

std::chrono::seconds backoff_delay(std::uint32_t attempts) {
  return std::chrono::seconds(std::min<std::uint64_t>(std::uint64_t{1} << std::min<std::uint32_t>(attempts, 5), 30));
}

}  // namespace murvex::frpc
