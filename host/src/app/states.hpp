// The application core's managed states.
#pragma once
#include <map>
#include <string>

#include "app/prefs.hpp"
#include "common/guarded.hpp"

namespace murvex::app {

// The label of the window to bring back (tray, second launch, reopen).
struct LastActive : Guarded<std::string> {
  LastActive() : Guarded<std::string>("login") {}
};

// Window label -> whether its webview is suspended. Entries are never removed.
struct WebviewSuspend : Guarded<std::map<std::string, bool>> {};

struct AppPrefsState : Guarded<AppPrefs> {
  AppPrefsState() : Guarded<AppPrefs>(default_app_prefs()) {}
};

// The theme the page chose last, as window-theme holds it (app/window_theme.hpp).
struct WindowThemeState : Guarded<std::string> {
  WindowThemeState() : Guarded<std::string>("light") {}
};

}  // namespace murvex::app
