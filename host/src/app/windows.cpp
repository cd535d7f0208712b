/*
 * Shows, hides, minimises and focuses the webview windows, recording per label in WebviewSuspend
 * whether each webview is suspended. The tray, second launches, window events and run events all
 * end in these functions. LastActive names the window to bring back, or "login" when that state is
 * absent. A close either quits, when closeAction is exactly "quit", or hides the window to the
 * tray, or minimises it when no tray is visible.
 */
#include "app/windows.hpp"

#include "app/quit.hpp"
#include "app/states.hpp"
#include "frpc/lifecycle.hpp"
#include "shell/log.hpp"
#include "sso/sso_state.hpp"

namespace murvex::app {
namespace {

// Makes the application the active one; does nothing off the main thread.
void activate_app(shell::App& app) {
  if (app.on_main_thread()) app.activate();
}

// Posted rather than called, so that a caller off the main thread still activates the application.
void post_activate(shell::App& app) {
  app.run_on_main_thread([&app] { activate_app(app); });
}

// Resumes the window's webview, then un-minimises, shows and focuses the window.
void bring_forward(shell::App& app, shell::WebviewWindow& window) {
  bool resumed = suspend_webview(app, window.label(), false);
  (void)window.unminimize();
  (void)window.show();
  (void)window.set_focus();
  // Focus goes to the webview only when it was recorded as suspended and has just been resumed.
  if (resumed) focus_webview(app, window.label());
}

}  // namespace

bool suspend_webview(shell::App& app, std::string_view label, bool suspend) {
  auto window = app.webview_window(label);
  if (!window) return false;
  bool flipped = false;
  if (auto* states = app.state().try_get<WebviewSuspend>()) {
    bool skip = false;
    states->with([&](std::map<std::string, bool>& map) {
      auto it = map.find(std::string(label));
      // Suspending a webview already recorded as suspended is skipped entirely, so the hide is not
      // repeated. A resume still calls show_webview.
      if (suspend && it != map.end() && it->second) {
        skip = true;
        return;
      }
      // A label seen for the first time never counts as flipped, so resuming a never-suspended
      // webview returns false.
      flipped = it != map.end() && it->second != suspend;
      map[std::string(label)] = suspend;
    });
    if (skip) return false;
  }
  // A failing hide or show is only logged. The map has already been updated by then.
  auto r = suspend ? window->hide_webview() : window->show_webview();
  if (!r)
    shell::log::logger(shell::log::kLib)
        ->warn("suspend_webview({}, {}) 失败: {}", label, suspend ? "true" : "false", r.error());
  return flipped;
}

void focus_webview(shell::App& app, std::string_view label) {
  if (auto window = app.webview_window(label)) (void)window->focus_webview();
}

void show_last_active_window(shell::App& app) {
  std::string label = "login";
  if (auto* last = app.state().try_get<LastActive>()) label = last->get();
  if (auto window = app.webview_window(label)) bring_forward(app, *window);
  post_activate(app);
}

void show_minimised_without_tray(shell::App& app) {
  if (app.tray_visible()) return;
  for (auto& window : app.webview_windows()) {
    auto visible = window->is_visible();
    auto minimized = window->is_minimized();
    // Any window that is visible or minimised, or whose state cannot be read, ends the search. One
    // is shown only when every window is hidden and not minimised.
    if (!visible || *visible || !minimized || *minimized) return;
  }
  std::string label = "login";
  if (auto* last = app.state().try_get<LastActive>()) label = last->get();
  auto window = app.webview_window(label);
  if (!window) return;
  (void)window->minimize();
  (void)window->show();
  shell::log::logger(shell::log::kLib)->info("[window] 无托盘宿主，最小化显示窗口 {}", label);
}

void switch_window(shell::App& app, std::string_view target) {
  auto window = app.webview_window(target);
  if (!window) return;
  bring_forward(app, *window);
  for (auto& other : app.webview_windows()) {
    if (other->label() == target) continue;
    (void)other->hide();
    suspend_webview(app, other->label(), true);
  }
  (void)window->set_focus();
  post_activate(app);
}

void show_console_after_sign_in(shell::App& app) {
  if (auto* last = app.state().try_get<LastActive>()) last->set("console");
  switch_window(app, "console");
}

// Any word other than "light" or "dark", "system" included, maps to the system appearance.
void apply_window_theme(shell::App& app, std::string_view mode) {
  auto appearance = mode == "light"  ? shell::Appearance::Light
                    : mode == "dark" ? shell::Appearance::Dark
                                     : shell::Appearance::System;
  for (auto& window : app.webview_windows()) (void)window->set_appearance(appearance);
}

// The second launch's arguments and working directory are ignored. It only brings back the last
// active window.
void on_second_instance(shell::App& app, const std::vector<std::string>&, const std::string&) {
  show_last_active_window(app);
}

void on_window_event_handler(shell::App& app, shell::WebviewWindow& window, shell::WindowEvent& event) {
  const std::string label = window.label();
  switch (event.kind) {
    case shell::WindowEvent::Kind::Resized: {
      // A minimise suspends the webview. A resize of a visible window resumes it, and gives it
      // focus if it was recorded as suspended.
      auto minimized = window.is_minimized();
      if (minimized && *minimized) {
        suspend_webview(app, label, true);
        return;
      }
      auto visible = window.is_visible();
      if (!visible || !*visible) return;
      if (suspend_webview(app, label, false)) focus_webview(app, label);
      return;
    }
    case shell::WindowEvent::Kind::CloseRequested: {
      auto log = shell::log::logger(shell::log::kLib);
      if (auto* prefs = app.state().try_get<AppPrefsState>()) {
        // The preference is read under its guard. Any value but exactly "quit" falls through to
        // hiding or minimising.
        bool quit = prefs->with([](AppPrefs& p) { return p.close_action == "quit"; });
        if (quit) {
          log->info("[window] 关闭窗口 {}：按设置退出应用", label);
          app.exit(0);
          return;
        }
      }
      auto visible = window.is_visible();
      // A visibility that cannot be read counts as shown, so the window is still remembered as
      // last active.
      if (!visible || *visible) {
        if (auto* last = app.state().try_get<LastActive>()) last->set(label);
      }
      event.prevent_close = true;
      // With nothing on the desktop to show the tray icon, a hidden window could not be found again:
      // a shown or minimised window is minimised instead and stays in the taskbar (its webview is
      // suspended once the window manager has minimised it). A window that is hidden stays hidden.
      auto minimized = window.is_minimized();
      // Example: a hidden, unminimised window gives shown = false, so it is hidden and suspended
      // even without a tray.
      const bool shown = !visible || *visible || (minimized && *minimized);
      if (shown && !app.tray_visible()) {
        (void)window.minimize();
        log->info("[window] 关闭窗口 {}：无托盘宿主，最小化窗口", label);
        return;
      }
      (void)window.hide();
      suspend_webview(app, label, true);
      log->info("[window] 关闭窗口 {}：隐藏到托盘", label);
      return;
    }
    case shell::WindowEvent::Kind::Focused:
      // Losing focus changes nothing. Only gaining it resumes the webview.
      if (event.focused) suspend_webview(app, label, false);
      return;
    case shell::WindowEvent::Kind::QuitRequested:
      quit_app(app, "[window] 窗口 " + label + " 按 Ctrl+Q 退出 Murvex");
      return;
    default:
      return;
  }
}

void on_run_event(shell::App& app, shell::RunEvent event) {
  switch (event) {
    case shell::RunEvent::Exit:
      shell::log::logger(shell::log::kLib)->info("[app] 退出应用，停止全部隧道");
      if (auto* sign_in = app.state().try_get<sso::SsoState>()) sign_in->stop();
      frpc::stop_all_on_exit(app);
      return;
    case shell::RunEvent::Reopen:
      show_last_active_window(app);
      return;
    case shell::RunEvent::TrayGone:
      show_minimised_without_tray(app);
      return;
    default:
      return;
  }
}

}  // namespace murvex::app
