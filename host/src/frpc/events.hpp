// The three tunnel events, sent to the console window only.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "frpc/registry.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

// The label of the window that receives all three events. emit_to sends to this window alone.
inline constexpr std::string_view kConsoleLabel = "console";
// The status event carries tunnelId, status, detail and cause.
inline constexpr std::string_view kStatusEvent = "frpc://status";
// The log event carries tunnelId, t, lv and m, copied unchanged from the emit call.
inline constexpr std::string_view kLogEvent = "frpc://log";
// The proxies event carries tunnelId and an object that maps each proxy name to a boolean.
inline constexpr std::string_view kProxiesEvent = "frpc://proxies";

// The payload builders are declared apart from the emitters, so a payload can be built without
// sending it.
Json status_payload(std::string_view id, TunnelStatus status, const std::optional<std::string>& detail,
                    const std::optional<std::string>& cause);
Json log_payload(std::string_view id, std::int64_t t, std::string_view lv, std::string_view m);
Json proxies_payload(std::string_view id, const std::map<std::string, bool>& proxies);

// Fire-and-forget: a failed send changes nothing.
void emit_tunnel_status(shell::App& app, std::string_view id, TunnelStatus status,
                        const std::optional<std::string>& detail = std::nullopt,
                        const std::optional<std::string>& cause = std::nullopt);
void emit_tunnel_log(shell::App& app, std::string_view id, std::int64_t t, std::string_view lv, std::string_view m);
void emit_tunnel_proxies(shell::App& app, std::string_view id, const std::map<std::string, bool>& proxies);

}  // namespace murvex::frpc
