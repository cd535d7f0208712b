// Node latency through the system's ping.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

// Linux ping's -W is in seconds; name resolution is not covered by it, hence the outer limit.
inline constexpr std::chrono::seconds kPingTimeLimit{3};

// Non-empty, no leading "-", only ASCII letters, digits and ". - : _".
bool valid_ping_host(std::string_view host);
// The round-trip time in the output ("time=", "time<", "时间=", "时间<"), rounded.
std::optional<std::uint32_t> parse_ping_output(std::string_view out);

// Command, run on the blocking pool.
Result<Json> node_ping(shell::App& app, std::string host);

}  // namespace murvex::frpc
