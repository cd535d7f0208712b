// The XDG base directories this backend needs beyond the neutral paths of shell/paths.hpp.
#pragma once
#include <filesystem>

#include "common/result.hpp"

namespace murvex::shell {

// $XDG_CONFIG_HOME when absolute, else ~/.config.
Result<std::filesystem::path> resolve_config_home();

}  // namespace murvex::shell
