// Stored tunnel configurations: <data dir>/frpc/<hex sha-256 of the id>.toml, directory 0700,
// files 0600.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

// Lower-case hexadecimal SHA-256 of the id's bytes: the stem of its configuration and log files.
std::string tunnel_file_stem(std::string_view tunnel_id);

// The tunnel-configuration directory: the application data directory joined with "frpc".
Result<std::filesystem::path> config_dir(shell::App& app);

Result<std::filesystem::path> tunnel_config_path(shell::App& app, std::string_view tunnel_id);

// Writes the text to a new 0600 file beside the target and renames it into place.
Result<std::filesystem::path> save_tunnel_config(shell::App& app, std::string_view tunnel_id, std::string_view text);

}  // namespace murvex::frpc
