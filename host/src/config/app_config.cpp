/*
 * Builds the fixed application description from build settings. It covers the identity strings,
 * two windows, the page's content security policy, the updater's endpoint and key, the commands
 * the page may call and the URL patterns the opener accepts. kAllowed lists those commands and is
 * copied into the config in its own order.
 */
#include "config/app_config.hpp"

#include <algorithm>
#include <array>

#include "murvex/build_settings.hpp"

namespace murvex::config {
namespace {

// Each entry is "plugin:<namespace>|<command>", grouped by namespace; a command's exact string
// must be listed here to appear in allowed_commands.
const char* const kAllowed[] = {
    // app
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|shell_version",
    "plugin:app|version",
    // autostart
    "plugin:autostart|disable",
    "plugin:autostart|enable",
    "plugin:autostart|is_enabled",
    // dialog
    "plugin:dialog|open",
    // event
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // image
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    // menu
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    // opener
    "plugin:opener|open_url",
    // path
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    // process
    "plugin:process|restart",
    // resources
    "plugin:resources|close",
    // tray
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // updater
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    // webview
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window-state
    "plugin:window-state|filename",
    "plugin:window-state|restore_state",
    "plugin:window-state|save_window_state",
    // window
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|center",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|hide",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|maximize",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|set_focus",
    "plugin:window|set_size",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|toggle_maximize",
};

}  // namespace

AppConfig build_app_config() {
  // The identity strings are copied out of the build settings constants, so the config owns its
  // own text.
  AppConfig c;
  c.identifier = std::string(kIdentifier);
  c.product_name = std::string(kProductName);
  c.version = std::string(kVersion);
  c.package_name = std::string(kPackageName);
  c.package_description = std::string(kPackageDescription);

  WindowConfig login;
  login.label = "login";
  login.page = "/index.html";
  login.title = c.product_name;
  // The chained assignments set the starting size and the minimum together, so the window opens at
  // its smallest allowed size of 440 by 640.
  login.width = login.min_width = 440;
  login.height = login.min_height = 640;
  // The login screen's card, white or #171b24.
  std::ranges::copy(std::array<std::uint8_t, 4>{255, 255, 255, 255}, login.background_rgba);
  std::ranges::copy(std::array<std::uint8_t, 4>{23, 27, 36, 255}, login.dark_background_rgba);
  // The console starts as a copy of login, so it shares the page "/index.html", the title and the
  // default flags (centered, hidden, resizable, drag-drop). Only its label, sizes and backgrounds
  // differ, and the copy must come after login is filled.
  WindowConfig console = login;
  console.label = "console";
  console.width = console.min_width = 1180;
  console.height = console.min_height = 720;
  // The console's page, #f5f6f8 or #0f131b.
  std::ranges::copy(std::array<std::uint8_t, 4>{245, 246, 248, 255}, console.background_rgba);
  std::ranges::copy(std::array<std::uint8_t, 4>{15, 19, 27, 255}, console.dark_background_rgba);
  c.windows = {login, console};

  // Scripts load only from the page's own origin and inline styles are allowed. Images may also
  // come from data: and any https: host, plugins are refused, and no other page may frame this
  // one.
  c.content_security_policy =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; "
      "font-src 'self' data:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
  c.updater.endpoints = {std::string(kUpdateEndpoint)};
  c.updater.pubkey = std::string(kUpdatePubkey);
  c.allowed_commands.assign(std::begin(kAllowed), std::end(kAllowed));
  // Both window labels are named, so the allowed commands apply to the login page and the console
  // alike.
  c.capability_windows = {"console", "login"};
  // The opener accepts only mail, phone and web links; each pattern is a scheme followed by "*".
  c.opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  // Automation follows the build setting and is on only in development builds.
  c.automation_allowed = kDevBuild;
  return c;
}

}  // namespace murvex::config
