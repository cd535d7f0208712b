// The tray icon with its menu: "显示 Murvex", a separator, "退出 Murvex".
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::app {

inline constexpr int kTrayIconWidth = 256;
inline constexpr int kTrayIconHeight = 215;

// Black pixels whose shape lies wholly in the alpha channel, for a template image.
std::vector<std::uint8_t> tray_icon_rgba();
shell::TrayIconSettings tray_icon_settings(shell::App& app);
Result<void> build_tray(shell::App& app);

void on_tray_menu_event(shell::App& app, std::string_view id);
void on_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event);

}  // namespace murvex::app
