// The per-tunnel autostart list (autostart.json).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

Result<std::filesystem::path> autostart_list_path(shell::App& app);
// The ids of a file's text: one JSON array of strings, else empty.
std::vector<std::string> parse_autostart_list(std::string_view text);
// The file's text for a list: a compact JSON array.
std::string serialize_autostart_list(const std::vector<std::string>& ids);
// Never fails: anything unreadable reads as the empty list.
std::vector<std::string> read_autostart_list(shell::App& app);

// Commands.
Result<std::vector<std::string>> frpc_autostart_list(shell::App& app);
Result<Json> frpc_set_autostart(shell::App& app, std::string tunnel_id, bool on);

}  // namespace murvex::frpc
