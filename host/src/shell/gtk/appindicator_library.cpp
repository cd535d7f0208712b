/*
 * Loads libayatana-appindicator3 at run time into a table of its six entry points, and keeps the
 * outcome in one process-wide Loaded so that only the first load() does the work.
 */
#include "shell/gtk/appindicator_library.hpp"

#include <string>

#include "common/shared_library.hpp"

namespace murvex::appindicator {
namespace {

shared_library::Loaded<Library> g_appindicator;

bool resolve(void* lib, Library& t) {
  const auto find = [lib](auto& slot, const char* name) { return shared_library::find(lib, slot, name); };
  // The && chain stops at the first symbol that is not found, so resolve fails as soon as one
  // entry point is missing.
  return find(t.indicator_new, "app_indicator_new") &&
         find(t.set_icon_theme_path, "app_indicator_set_icon_theme_path") &&
         find(t.set_icon_full, "app_indicator_set_icon_full") && find(t.set_title, "app_indicator_set_title") &&
         find(t.set_menu, "app_indicator_set_menu") && find(t.set_status, "app_indicator_set_status");
}

std::string fill(Library& t) {
  return shared_library::load_table("libayatana-appindicator3.so.1", "libayatana-appindicator3", t, resolve);
}

}  // namespace

Result<const Library*> load() { return g_appindicator.get(fill); }

}  // namespace murvex::appindicator
