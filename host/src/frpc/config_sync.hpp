// Fetching a tunnel's configuration from the service, and storing one the page gives.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "auth/session.hpp"
#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

inline constexpr const char* kSessionExpired = "__SESSION_EXPIRED__";
inline constexpr std::uint64_t kSyncTimeoutMs = 15000;

// What an answer of "/user/tunnel/config" means: the configuration to store, or the error text.
struct ConfigText {
  std::string text;
};
struct ConfigRefused {
  std::string text;
};
using ConfigReply = std::variant<ConfigText, ConfigRefused>;

// Writes its own log lines for the refusals that have one.
ConfigReply interpret_config_reply(std::string_view tunnel_id, long status, std::string_view body);

// Commands. frpc_sync runs on the async runtime.
Result<Json> frpc_sync(shell::App& app, auth::Session& session, std::string tunnel_id, std::string base_url);
Result<Json> frpc_apply_config(shell::App& app, std::string tunnel_id, std::string toml);

}  // namespace murvex::frpc
