/*
 * Plain data for a tray icon: the icon's pixels and size, a tooltip, menu entries and two
 * callbacks, with the kinds of icon events these report. No behaviour is shown here.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace murvex::shell {

struct TrayMenuEntry {
  std::string id;  // empty for a separator
  std::string text;
  bool enabled = true;
  bool separator = false;
};

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class ButtonState { Up, Down };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  ButtonState state = ButtonState::Up;
};

struct TrayIconSettings {
  std::string id;
  std::string tooltip;
  std::vector<std::uint8_t> icon_rgba;
  int icon_width = 0;
  int icon_height = 0;
  bool icon_is_template = false;
  std::vector<TrayMenuEntry> menu;
  bool menu_on_left_click = false;
  // Both callbacks are std::function values and may be left empty.
  std::function<void(std::string_view id)> on_menu_event;
  std::function<void(const TrayIconEvent&)> on_icon_event;
};

}  // namespace murvex::shell
