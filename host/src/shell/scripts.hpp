// The texts of the shell's scripts (src/shell/scripts/*.js), injected at document start.
#pragma once
#include <string_view>

namespace murvex::shell::scripts {
std::string_view ipc_js();
std::string_view key_blocker_js();
}  // namespace murvex::shell::scripts
