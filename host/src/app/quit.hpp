// Quitting the application: the tray menu's "退出 Murvex" and the windows' Ctrl+Q.
#pragma once
#include <string_view>

#include "shell/app.hpp"

namespace murvex::app {

// Logs `why` and ends the event loop with 0; every tunnel is stopped on the way out (the Exit run
// event).
void quit_app(shell::App& app, std::string_view why);

}  // namespace murvex::app
