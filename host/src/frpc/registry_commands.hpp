// The commands on the tunnel registry: start, stop, statuses, start times, launch faults, proxies.
#pragma once
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

Result<Json> frpc_start(shell::App& app, std::string tunnel_id);
Result<Json> frpc_stop(shell::App& app, std::string tunnel_id);
Result<Json> frpc_status(shell::App& app, std::string tunnel_id);
Result<Json> frpc_started_at(shell::App& app, std::string tunnel_id);
Result<Json> frpc_status_all(shell::App& app);
Result<Json> frpc_started_at_all(shell::App& app);
Result<std::vector<std::string>> frpc_launch_faults_all(shell::App& app);
Result<Json> frpc_proxies(shell::App& app, std::string tunnel_id);

}  // namespace murvex::frpc
