// The start-up hook: preferences, title bars, orphaned frpc clean-up and the start-window routing
// thread; the start window, then the tray.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::app {

struct StartRoute {
  bool session_restored = false;
  bool start_hidden = false;
  std::string label;
};

// Never fails: the start window and the tray come from the routing thread.
Result<void> setup_app(shell::App& app);
// Main thread, before the windows are first shown and their webviews made: they take the theme the
// page chose last (app/window_theme.hpp), so that a window opened dark is never white first.
void apply_remembered_window_theme(shell::App& app);

// Kills this user's frpc processes left over from an earlier run: exactly `<frpc> -c <file in config_dir>`.
// Answers how many were killed, or why the scan could not run.
Result<int> kill_orphaned_frpc(const std::filesystem::path& frpc_path, const std::filesystem::path& config_dir);
void clean_up_orphaned_frpc(shell::App& app);

void route_start_window(shell::App& app, bool hide_on_start);
// Shows the start window, then builds the tray (a failure there is logged). A start window kept
// hidden is shown minimised once it is known that nothing shows the tray. start_suspend_timer
// starts the ten-second timer (a plain thread by default).
void show_start_window(shell::App& app, const StartRoute& route,
                       const std::function<void(shell::App&)>& start_suspend_timer = {});
void schedule_webview_suspend(shell::App& app, std::chrono::milliseconds delay = std::chrono::seconds(10));
void suspend_hidden_webviews(shell::App& app);

}  // namespace murvex::app
