// The tunnel log commands: tail, size, clear, reveal, clear all, open the folder.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

Result<Json> frpc_log_tail(shell::App& app, std::string tunnel_id, std::optional<std::uint64_t> limit);
Result<Json> frpc_log_size(shell::App& app, std::string tunnel_id);
Result<Json> frpc_log_clear(shell::App& app, std::string tunnel_id);
Result<Json> frpc_log_reveal(shell::App& app, std::string tunnel_id);
Result<Json> clear_logs(shell::App& app);
Result<Json> open_tunnels_log_dir(shell::App& app);

}  // namespace murvex::frpc
