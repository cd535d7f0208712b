// HTTPS downloads for the updater: libcurl with the built-in trust set, https only (redirects
// too), a connect time-out, a stall time-out and a total time-out, and a size cap.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace murvex::shell::updater {

struct FetchLimits {
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::milliseconds total_timeout{60'000};
  // The transfer fails when fewer than one byte per second arrives for this long.
  std::chrono::seconds stall_timeout{30};
  std::uint64_t max_bytes = 1 << 20;
};

struct FetchProgress {
  // Once, before the first chunk (or at the end of an empty body): the announced length.
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::uint64_t chunk_length)> chunk;
};

struct FetchResult {
  long status = 0;
  std::string body;
};

// The address as a log may show it: without user-info, query and fragment, which can carry tokens.
std::string address_for_log(std::string_view url);

// GET of an https address, verified against trust_pem. Any status is returned; transport
// failures, a non-https address and bodies over the cap fail with the underlying text.
Result<FetchResult> https_get(std::string_view url, std::string_view trust_pem, const FetchLimits& limits,
                              const FetchProgress& progress = {});

}  // namespace murvex::shell::updater
