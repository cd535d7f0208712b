// libayatana-appindicator3, loaded when the tray is built rather than with the executable: where
// nothing shows tray icons the tray is never built, and the library with its own (dbusmenu, ido,
// indicator) would only be loaded and relocated at every start.
#pragma once
#include <libayatana-appindicator/app-indicator.h>

#include "common/result.hpp"

namespace murvex::appindicator {

// The entry points of the library this program calls.
struct Library {
  decltype(&::app_indicator_new) indicator_new;
  decltype(&::app_indicator_set_icon_theme_path) set_icon_theme_path;
  decltype(&::app_indicator_set_icon_full) set_icon_full;
  decltype(&::app_indicator_set_title) set_title;
  decltype(&::app_indicator_set_menu) set_menu;
  decltype(&::app_indicator_set_status) set_status;
};

// Loads the library once for the process; later calls answer the same library, or the same error
// ("libayatana-appindicator3: …") when it could not be loaded.
Result<const Library*> load();

}  // namespace murvex::appindicator
