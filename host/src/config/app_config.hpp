// The fixed description of the application that the host hands to the shell.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace murvex::config {

struct WindowConfig {
  std::string label;
  std::string page;  // key of the embedded page
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool centered = true;
  bool visible = false;
  bool resizable = true;
  bool drag_drop = true;
  // What the window and its webview show before the page paints, in the light and the dark theme:
  // the page's own background there.
  std::uint8_t background_rgba[4] = {255, 255, 255, 255};
  std::uint8_t dark_background_rgba[4] = {0, 0, 0, 255};
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
};

struct AppConfig {
  std::string identifier;
  std::string product_name;
  std::string version;
  std::string package_name;
  std::string package_description;
  std::vector<WindowConfig> windows;
  std::string content_security_policy;
  UpdaterConfig updater;
  // Shell commands the page may call, as "plugin:<namespace>|<command>", for local pages of these windows.
  std::vector<std::string> allowed_commands;
  std::vector<std::string> capability_windows;
  // URL patterns the opener accepts ("scheme:*").
  std::vector<std::string> opener_scope;
  bool automation_allowed = false;  // development builds only
};

AppConfig build_app_config();

}  // namespace murvex::config
