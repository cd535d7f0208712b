// The tunnel engine's logger.
#pragma once
#include "shell/log.hpp"

namespace murvex::frpc {

inline auto frpc_log() { return shell::log::logger(shell::log::kFrpc); }

}  // namespace murvex::frpc
