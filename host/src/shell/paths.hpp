// Where the application keeps its files on this platform (XDG base directories).
#pragma once
#include <filesystem>
#include <string_view>

#include "common/result.hpp"
#include "shell/log_folders.hpp"

namespace murvex::shell {

// $XDG_DATA_HOME/<identifier>, default ~/.local/share/<identifier>; must be absolute.
Result<std::filesystem::path> resolve_app_data_dir(std::string_view identifier);
// $XDG_STATE_HOME/<identifier>/logs, default ~/.local/state/<identifier>/logs.
Result<std::filesystem::path> resolve_app_log_dir(std::string_view identifier);
// The same as the state folder (the base) and the application's own folders <identifier> and logs.
Result<LogFolderPlace> resolve_app_log_place(std::string_view identifier);
// The directory of the running executable.
Result<std::filesystem::path> executable_dir();

}  // namespace murvex::shell
