// A webview window as the host sees it. Every operation may be called from any thread;
// the backend carries it to the main thread itself.
#pragma once
#include <string>

#include "common/result.hpp"

namespace murvex::shell {

enum class Appearance { System, Light, Dark };

class WebviewWindow {
 public:
  virtual ~WebviewWindow() = default;
  virtual const std::string& label() const = 0;

  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> set_focus() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_minimized() = 0;

  virtual Result<void> show_webview() = 0;
  virtual Result<void> hide_webview() = 0;
  virtual Result<void> focus_webview() = 0;

  virtual Result<void> set_appearance(Appearance appearance) = 0;
  // The title bar without a separator line; nothing to do where the platform draws none.
  virtual Result<void> set_titlebar_separator_none() = 0;
  virtual Result<void> start_dragging() = 0;
};

// QuitRequested: the window's quit key (Ctrl+Q), which the platform handles before the page sees
// it, as an application menu's Quit is where the desktop gives the application one.
struct WindowEvent {
  enum class Kind { Resized, Moved, CloseRequested, Focused, Destroyed, QuitRequested, Other };
  Kind kind = Kind::Other;
  bool focused = false;        // Focused: true when the window gained the focus
  bool prevent_close = false;  // CloseRequested: set by the handler to keep the window
};

// TrayGone: the tray icon was shown and nothing on the desktop shows it any more.
enum class RunEvent { Ready, ExitRequested, Exit, Reopen, TrayGone, Other };

}  // namespace murvex::shell
