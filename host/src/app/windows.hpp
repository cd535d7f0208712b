// Window operations shared by the commands, the tray, the start-up routing and the sign-in.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.hpp"

namespace murvex::app {

// Hides (suspend) or shows the webview of the window; true when a recorded state flipped.
bool suspend_webview(shell::App& app, std::string_view label, bool suspend);
void focus_webview(shell::App& app, std::string_view label);
void show_last_active_window(shell::App& app);
// With nothing on the desktop to show the tray icon and every window hidden, the application could
// not be found again: the last active window is shown minimised, in the taskbar.
void show_minimised_without_tray(shell::App& app);
// Shows and focuses the target window and hides every other one. Does not touch LastActive.
void switch_window(shell::App& app, std::string_view target);
// After a browser sign-in: the console becomes the last active window and is shown.
void show_console_after_sign_in(shell::App& app);
void apply_window_theme(shell::App& app, std::string_view mode);

void on_second_instance(shell::App& app, const std::vector<std::string>& args, const std::string& cwd);
void on_window_event_handler(shell::App& app, shell::WebviewWindow& window, shell::WindowEvent& event);
void on_run_event(shell::App& app, shell::RunEvent event);

}  // namespace murvex::app
