// The wait before a tunnel's frpc is started again after an unexpected exit.
#pragma once
#include <chrono>
#include <cstdint>

namespace murvex::frpc {

// Seconds to wait after an unexpected exit with `attempts` earlier ones: 1, 2, 4, 8, 16, then 30.
std::chrono::seconds backoff_delay(std::uint32_t attempts);

}  // namespace murvex::frpc
