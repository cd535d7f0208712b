/*
 * Builds the JSON payloads of the three tunnel events and sends each one to the console window.
 * Every payload carries the tunnel id under "tunnelId". Each emit function only pairs a payload
 * builder with its event name.
 */
#include "frpc/events.hpp"

namespace murvex::frpc {
namespace {
// An absent optional becomes JSON null, so "detail" and "cause" are always present as keys.
Json opt(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }
}  // namespace

Json status_payload(std::string_view id, TunnelStatus status, const std::optional<std::string>& detail,
                    const std::optional<std::string>& cause) {
  Json p = Json::object();
  p["tunnelId"] = std::string(id);
  // The status enum is sent as its text from status_text, not as a number.
  p["status"] = std::string(status_text(status));
  p["detail"] = opt(detail);
  p["cause"] = opt(cause);
  return p;
}

Json log_payload(std::string_view id, std::int64_t t, std::string_view lv, std::string_view m) {
  Json p = Json::object();
  p["tunnelId"] = std::string(id);
  p["t"] = t;
  p["lv"] = std::string(lv);
  p["m"] = std::string(m);
  return p;
}

Json proxies_payload(std::string_view id, const std::map<std::string, bool>& proxies) {
  Json p = Json::object();
  p["tunnelId"] = std::string(id);
  Json map = Json::object();
  // Walking the std::map gives the proxy names in sorted order, each mapped to its boolean.
  for (const auto& [name, up] : proxies) map[name] = up;
  p["proxies"] = std::move(map);
  return p;
}

void emit_tunnel_status(shell::App& app, std::string_view id, TunnelStatus status,
                        const std::optional<std::string>& detail, const std::optional<std::string>& cause) {
  // Nothing is returned, so a send that fails cannot be seen by the caller.
  app.emit_to(kConsoleLabel, kStatusEvent, status_payload(id, status, detail, cause));
}

void emit_tunnel_log(shell::App& app, std::string_view id, std::int64_t t, std::string_view lv, std::string_view m) {
  app.emit_to(kConsoleLabel, kLogEvent, log_payload(id, t, lv, m));
}

void emit_tunnel_proxies(shell::App& app, std::string_view id, const std::map<std::string, bool>& proxies) {
  app.emit_to(kConsoleLabel, kProxiesEvent, proxies_payload(id, proxies));
}

}  // namespace murvex::frpc
