// The command dispatcher: the page's 39 commands by exact name, their argument decoding, and
// whether each runs at once or as a task on the async runtime.
#pragma once
#include <string_view>
#include <vector>

#include "shell/app.hpp"

namespace murvex::app {

// Handles one call; false when the name is none of the commands (the call is left to the shell).
bool invoke_handler_dispatch(shell::App& app, shell::CommandCall call);

// The command names, in table order.
const std::vector<std::string_view>& command_names();

}  // namespace murvex::app
