// The user's preferences, in memory and in prefs.json.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"

namespace murvex::shell {
class App;
}

namespace murvex::app {

struct AppPrefs {
  bool hide_on_start = false;         // "hideOnStart"
  std::string close_action = "tray";  // "closeAction"; only exactly "quit" quits
  bool operator==(const AppPrefs&) const = default;
};

inline AppPrefs default_app_prefs() { return {}; }

// prefs.json in the application data directory, or nothing when that is unknown.
std::optional<std::filesystem::path> prefs_path(shell::App& app);
// Lenient read: the defaults on any problem.
AppPrefs load_prefs(shell::App& app);
AppPrefs parse_prefs(std::string_view bytes);
std::string serialize_prefs(const AppPrefs& prefs);

}  // namespace murvex::app
