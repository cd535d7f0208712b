/*
 * Draws the tray mark in code and assembles the settings that build_tray hands to the shell: a
 * template icon, the tooltip, a menu of show, separator and quit, and two callbacks. Menu "show"
 * and a left-button release on the icon both bring back the last active window, and menu "quit"
 * quits the application. The callbacks capture the App by reference, so it has to outlive the
 * tray.
 */
#include "app/tray.hpp"

#include <algorithm>
#include <cmath>

#include "app/quit.hpp"
#include "app/windows.hpp"

namespace murvex::app {

std::vector<std::uint8_t> tray_icon_rgba() {
  // The mark: an arch (a tunnel mouth) standing on a base line, anti-aliased at its edges.
  std::vector<std::uint8_t> px(static_cast<size_t>(kTrayIconWidth) * kTrayIconHeight * 4, 0);
  // With 215 rows the base line sits at y = 191, and the arch is centred on it. Its outer edge
  // reaches up to row 79 (191 − 112), and the solid bar fills rows 191 to 211 under the arch's
  // full width.
  const double cx = kTrayIconWidth / 2.0, base = kTrayIconHeight - 24.0;
  const double outer = 112.0, inner = 64.0;
  for (int y = 0; y < kTrayIconHeight; ++y) {
    for (int x = 0; x < kTrayIconWidth; ++x) {
      double fx = x + 0.5 - cx, fy = y + 0.5;
      double coverage = 0;
      if (fy <= base) {
        double r = std::hypot(fx, fy - base);
        // Each clamp gives a one-pixel edge ramp. Example: a pixel centre at r = 111.8 gets 112 −
        // 111.8 + 0.5 = 0.7 coverage.
        double a_out = std::clamp(outer - r + 0.5, 0.0, 1.0);
        double a_in = std::clamp(r - inner + 0.5, 0.0, 1.0);
        coverage = std::min(a_out, a_in);
      } else if (fy <= base + 20 && std::abs(fx) <= outer) {
        coverage = 1.0;
      }
      // Only the alpha byte is written. The colour bytes stay zero, so every pixel is black.
      px[(static_cast<size_t>(y) * kTrayIconWidth + x) * 4 + 3] =
          static_cast<std::uint8_t>(std::lround(coverage * 255));
    }
  }
  return px;
}

shell::TrayIconSettings tray_icon_settings(shell::App& app) {
  shell::TrayIconSettings spec;
  spec.id = "main-tray";
  spec.tooltip = "Murvex";
  spec.icon_rgba = tray_icon_rgba();
  spec.icon_width = kTrayIconWidth;
  spec.icon_height = kTrayIconHeight;
  spec.icon_is_template = true;
  spec.menu = {
      {.id = "show", .text = "显示 Murvex"},
      {.separator = true},
      {.id = "quit", .text = "退出 Murvex"},
  };
  spec.menu_on_left_click = false;
  spec.on_menu_event = [&app](std::string_view id) { on_tray_menu_event(app, id); };
  spec.on_icon_event = [&app](const shell::TrayIconEvent& e) { on_tray_icon_event(app, e); };
  return spec;
}

Result<void> build_tray(shell::App& app) { return app.build_tray(tray_icon_settings(app)); }

void on_tray_menu_event(shell::App& app, std::string_view id) {
  if (id == "show")
    show_last_active_window(app);
  else if (id == "quit")
    quit_app(app, "[tray] 菜单退出 Murvex");
}

void on_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event) {
  if (event.kind == shell::TrayIconEvent::Kind::Click && event.button == shell::TrayIconEvent::Button::Left &&
      event.state == shell::TrayIconEvent::ButtonState::Up)
    show_last_active_window(app);
}

}  // namespace murvex::app
