// One configured window with its webview, on GTK 3 and WebKitGTK.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "config/app_config.hpp"
#include "shell/window.hpp"
#include "shell/window_fit.hpp"
#include "shell/window_state.hpp"

namespace murvex::shell::gtk {

class GtkWebviewWindow : public WebviewWindow {
 public:
  struct Callbacks {
    std::function<void(GtkWebviewWindow&, WindowEvent&)> on_event;
    std::function<void(GtkWebviewWindow&)> on_hidden;  // the window was hidden (state to save)
  };

  // Main thread. The window starts without its webview, which the backend makes later (context,
  // content manager, automation flag) and hands over with set_web_view.
  GtkWebviewWindow(const config::WindowConfig& config, std::optional<WindowGeometry> saved, Callbacks callbacks);
  ~GtkWebviewWindow() override;

  const std::string& label() const override { return label_; }
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> minimize() override;
  Result<void> unminimize() override;
  Result<void> set_focus() override;
  Result<bool> is_visible() override;
  Result<bool> is_minimized() override;
  Result<void> show_webview() override;
  Result<void> hide_webview() override;
  Result<void> focus_webview() override;
  Result<void> set_appearance(Appearance appearance) override;
  Result<void> set_titlebar_separator_none() override;
  Result<void> start_dragging() override;

  GtkWindow* gtk_window() const { return window_; }
  // Main thread: puts the webview into the window, once.
  void set_web_view(WebKitWebView* view);
  // The webview; none until set_web_view.
  WebKitWebView* web_view() const { return view_; }
  // The last size and position while neither maximised nor full screen.
  std::optional<WindowGeometry> geometry() const;
  // Main thread: records the current geometry when the window is in its normal state.
  void remember_geometry();
  // Main thread: loads the page.
  void load(const std::string& uri);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_quit_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer self);
  // The work area of the monitor at the point, or of the primary monitor; none when it is unknown.
  std::optional<Rect> work_area_at(std::optional<std::pair<int, int>> point) const;
  void set_min_size(Size size);
  // Main thread, once the window is shown and its frame known: the minimum size and the size shrink
  // to the monitor's work area with the frame around them, and the window moves inside it.
  void fit_to_work_area();
  void fire(WindowEvent::Kind kind, bool focused = false);
  // Main thread: the colour the window and its webview show where the page has not painted.
  void paint_background(const GdkRGBA& colour);
  void hide_now();
  // Main thread: whether the window is minimised (iconified).
  bool minimized_now() const;

  std::string label_;
  GtkWindow* window_ = nullptr;
  GtkAccelGroup* keys_ = nullptr;  // the window's own keys (Ctrl+Q)
  WebKitWebView* view_ = nullptr;
  bool view_shown_ = true;  // main thread; what set_web_view applies
  Callbacks callbacks_;
  Size min_size_;  // as configured; the window's own shrinks to the work area
  GdkRGBA light_background_{}, dark_background_{};
  GdkRGBA background_{};                 // the one shown now
  GtkCssProvider* frame_css_ = nullptr;  // the window's own background
  bool iconified_ = false;
  // Main thread: the next map is the window's first since it was created or hidden, not a restore
  // from minimised (whose frame may still be in the window manager's restore animation).
  bool fit_on_map_ = true;
  int last_w_ = 0, last_h_ = 0;
  mutable std::mutex geometry_mutex_;
  std::optional<WindowGeometry> geometry_;
};

}  // namespace murvex::shell::gtk
