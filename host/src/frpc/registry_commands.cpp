// The registry's commands: start, stop and the six queries.
#include "frpc/registry_commands.hpp"

#include "frpc/lifecycle.hpp"
#include "frpc/log.hpp"

namespace murvex::frpc {
namespace {
// Every command reaches the one FrpcRegistry kept in the application state.
FrpcRegistry& registry(shell::App& app) { return app.state().get<FrpcRegistry>(); }
}  // namespace

Result<Json> frpc_start(shell::App& app, std::string tunnel_id) {
  // The pass comes first: during a logout not even an entry is made.
  auto pass = StartPass::take(app);
  // Because the pass is taken before anything else, a start refused during a logout leaves no
  // trace in the map, not even a default entry.
  if (!pass) return refuse_start_during_logout(tunnel_id);
  auto& reg = registry(app);
  // A user start resets the attempt count that on_terminated raises on each unexpected exit, so
  // the back-off begins again from the first delay; this happens while the same pass is held.
  reg.with([&](FrpcRegistry::Map&) { reg.entry_locked(tunnel_id).attempts = 0; });
  // The pass is handed on so start_tunnel does not take a second one; it is given back when pass
  // leaves scope, after start_tunnel returns.
  auto r = start_tunnel(app, tunnel_id, *pass);
  MURVEX_TRY(r);
  return Json(nullptr);
}

Result<Json> frpc_stop(shell::App& app, std::string tunnel_id) {
  auto r = stop_tunnel(app, tunnel_id);
  if (!r) {
    frpc_log()->error("[frpc] 用户停止失败 tunnel={}: {}", tunnel_id, r.error());
    return fail(r.error());
  }
  frpc_log()->info("[frpc] 用户停止 tunnel={}", tunnel_id);
  return Json(nullptr);
}

Result<Json> frpc_status(shell::App& app, std::string tunnel_id) {
  auto s = registry(app).with([&](FrpcRegistry::Map& map) {
    auto it = map.find(tunnel_id);
    // An unknown id reads as stopped rather than as an error.
    return it == map.end() ? TunnelStatus::Stopped : it->second.status;
  });
  return Json(std::string(status_text(s)));
}

Result<Json> frpc_started_at(shell::App& app, std::string tunnel_id) {
  auto t = registry(app).with([&](FrpcRegistry::Map& map) -> std::optional<std::int64_t> {
    auto it = map.find(tunnel_id);
    return it == map.end() ? std::nullopt : it->second.started_at;
  });
  // No entry and an entry with no recorded start time both give null.
  return t ? Json(*t) : Json(nullptr);
}

Result<Json> frpc_status_all(shell::App& app) {
  return registry(app).with([&](FrpcRegistry::Map& map) {
    Json out = Json::object();
    for (const auto& [id, e] : map) out[id] = std::string(status_text(e.status));
    return out;
  });
}

Result<Json> frpc_started_at_all(shell::App& app) {
  return registry(app).with([&](FrpcRegistry::Map& map) {
    Json out = Json::object();
    for (const auto& [id, e] : map)
      if (e.started_at) out[id] = *e.started_at;
    return out;
  });
}

Result<std::vector<std::string>> frpc_launch_faults_all(shell::App& app) {
  return registry(app).with([&](FrpcRegistry::Map& map) {
    std::vector<std::string> out;
    for (const auto& [id, e] : map)
      if (e.launch_failed) out.push_back(id);
    return out;
  });
}

Result<Json> frpc_proxies(shell::App& app, std::string tunnel_id) {
  return registry(app).with([&](FrpcRegistry::Map& map) {
    Json out = Json::object();
    // An unknown id gives an empty object.
    if (auto it = map.find(tunnel_id); it != map.end())
      for (const auto& [name, up] : it->second.proxies) out[name] = up;
    return out;
  });
}

}  // namespace murvex::frpc
