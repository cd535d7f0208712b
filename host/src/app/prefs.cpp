/*
 * Finds, reads and parses the preferences file in the app data directory, and produces its JSON
 * text. load_prefs reads the whole file and hands the bytes to parse_prefs. A missing directory,
 * an unreadable file or malformed content falls back to the defaults as a whole, never field by
 * field. serialize_prefs writes the object form, which parse_prefs reads back.
 */
#include "app/prefs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "shell/app.hpp"

namespace murvex::app {

std::optional<std::filesystem::path> prefs_path(shell::App& app) {
  auto dir = app.app_data_dir();
  if (!dir) return std::nullopt;
  return *dir / "prefs.json";
}

AppPrefs parse_prefs(std::string_view bytes) {
  const AppPrefs defaults = default_app_prefs();
  // The reader accepts plain JSON only; a byte-order mark is not whitespace.
  if (bytes.starts_with("\xEF\xBB\xBF")) return defaults;
  std::multiset<std::string> top_keys;
  auto parsed = parse_json(bytes, [&](int depth, Json::parse_event_t event, Json& parsed) {
    // Top-level keys are counted during parsing because the parsed object keeps only one value for
    // a repeated key; depth 1 is the outermost object.
    if (event == Json::parse_event_t::key && depth == 1) top_keys.insert(parsed.get<std::string>());
    return true;
  });
  if (!parsed) return defaults;
  const Json& value = *parsed;
  AppPrefs prefs = defaults;
  if (value.is_object()) {
    // A repeated known key, as in {"hideOnStart":true,"hideOnStart":false}, rejects the whole
    // file; unknown keys are ignored.
    if (top_keys.count("hideOnStart") > 1 || top_keys.count("closeAction") > 1) return defaults;
    if (auto it = value.find("hideOnStart"); it != value.end()) {
      if (!it->is_boolean()) return defaults;
      prefs.hide_on_start = it->get<bool>();
    }
    if (auto it = value.find("closeAction"); it != value.end()) {
      if (!it->is_string()) return defaults;
      prefs.close_action = it->get<std::string>();
    }
    return prefs;
  }
  // The array form is read by position: [true] sets only hide_on_start, [true,"x"] sets both, and
  // an array with three or more elements gives the defaults.
  if (value.is_array()) {
    if (value.size() > 2) return defaults;
    if (value.size() >= 1) {
      if (!value[0].is_boolean()) return defaults;
      prefs.hide_on_start = value[0].get<bool>();
    }
    if (value.size() == 2) {
      if (!value[1].is_string()) return defaults;
      prefs.close_action = value[1].get<std::string>();
    }
    return prefs;
  }
  return defaults;
}

std::string serialize_prefs(const AppPrefs& prefs) {
  Json j = {{"hideOnStart", prefs.hide_on_start}, {"closeAction", prefs.close_action}};
  return json_text(j, 2);
}

AppPrefs load_prefs(shell::App& app) {
  auto path = prefs_path(app);
  if (!path) return default_app_prefs();
  std::ifstream in(*path, std::ios::binary);
  if (!in) return default_app_prefs();
  std::ostringstream ss;
  ss << in.rdbuf();
  // Only a hard read error is rejected here; a file that reads cleanly but is empty still goes to
  // parse_prefs.
  if (in.bad()) return default_app_prefs();
  return parse_prefs(ss.str());
}

}  // namespace murvex::app
