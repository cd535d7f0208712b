// The application commands, called by the dispatcher with decoded arguments.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/states.hpp"
#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::app {

// Registers the target as the last active window before switching to it, then answers null.
Result<Json> greet(const std::string& name);
Result<Json> app_platform();
Result<Json> app_version(shell::App& app);
Result<Json> switch_window_command(shell::App& app, const std::string& target, LastActive& last_active);
// Applies the theme on the main thread, and saves it for the next start only when it is a known
// theme that differs from the remembered one; a failed save is logged and the call still answers
// null.
Result<Json> set_window_theme(shell::App& app, const std::string& mode);
Result<Json> app_prefs_get(AppPrefsState& prefs);
// Only the given fields change the shared prefs; the whole merged copy is then written to the
// prefs file.
Result<Json> app_prefs_set(shell::App& app, AppPrefsState& prefs, std::optional<bool> hide_on_start,
                           std::optional<std::string> close_action);
Result<Json> app_autostart_get(shell::App& app);
Result<Json> app_autostart_set(shell::App& app, bool on);
Result<Json> clear_app_logs(shell::App& app);
Result<Json> open_log_dir(shell::App& app);
// Answers the byte totals of the tunnel log tree and of the app's .log files.
Result<Json> log_usage(shell::App& app);

}  // namespace murvex::app
