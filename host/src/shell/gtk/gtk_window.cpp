/*
 * Builds one top-level GTK window around a WebKit webview and turns its GDK events into
 * WindowEvents for the host. The constructor sizes and places the window from the configuration or
 * the saved geometry, fitted to a monitor's work area, and fit_to_work_area corrects this once the
 * frame is known at the first map after creation or a hide. The public operations run on the main
 * thread through call_on_main, so they can be called from other threads. The only state shared
 * across threads is the geometry, which is guarded by geometry_mutex_. Closing only hides the
 * window and records its geometry; it is destroyed only in the destructor.
 */
#include "shell/gtk/gtk_window.hpp"

#include <string>
#include <string_view>

#include "shell/gtk/main_thread.hpp"

namespace murvex::shell::gtk {
namespace {

// Adapts a void callable to call_on_main, which runs it at once on the main thread or posts it
// there and waits, and reports success unless the loop is gone or does not answer.
template <class F>
Result<void> on_main(F f) {
  return call_on_main<void>([f]() -> Result<void> {
    f();
    return {};
  });
}

// The desktop's own dark preference, read before the application first sets it.
std::optional<bool> g_initial_dark;
// Whether the desktop's theme is dark (its own preference, or a dark theme by name), as WebKit
// reads it for the page's prefers-color-scheme.
std::optional<bool> g_desktop_dark;

// Maps each 0 to 255 channel to GDK's 0.0 to 1.0 range, so 255 becomes 1.0 and 128 becomes about
// 0.502.
GdkRGBA rgba_of(const std::uint8_t (&c)[4]) { return GdkRGBA{c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0}; }

// The monitor's work area (without panels), when the monitor reports one.
std::optional<Rect> work_area_of(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  // A monitor that reports an empty area counts as having no known work area, and callers then
  // skip the fitting.
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return Rect{area.x, area.y, area.width, area.height};
}
}  // namespace

// The saved size is never allowed below the configured minimum. The centre of the saved rectangle
// picks the monitor, so a saved 100,50 800x600 looks up the monitor at 500,350; with nothing
// saved, the primary monitor is used. The saved position is pushed inside that monitor's work
// area.
GtkWebviewWindow::GtkWebviewWindow(const config::WindowConfig& config, std::optional<WindowGeometry> saved,
                                   Callbacks callbacks)
    : label_(config.label), callbacks_(std::move(callbacks)), min_size_{config.min_width, config.min_height} {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // Takes a reference of this object's own, so the unref in the destructor, after
  // gtk_widget_destroy, is what finally frees the window.
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_role(window_, config.label.c_str());
  gtk_widget_set_name(GTK_WIDGET(window_), config.label.c_str());
  gtk_window_set_resizable(window_, config.resizable);

  // The sizes shrink to the work area of the monitor the window opens on; the frame is not known
  // before the window is first shown, when they are fitted again (fit_to_work_area).
  Size size{config.width, config.height};
  if (saved) size = {std::max(saved->width, config.min_width), std::max(saved->height, config.min_height)};
  std::optional<Rect> area = work_area_at(
      saved ? std::optional(std::pair(saved->x + saved->width / 2, saved->y + saved->height / 2)) : std::nullopt);
  set_min_size(area ? fit_size(min_size_, *area) : min_size_);
  if (area) size = fit_size(size, *area);
  if (saved) {
    Rect placed{saved->x, saved->y, size.width, size.height};
    if (area) placed = place_inside(placed, *area);
    gtk_window_move(window_, placed.x, placed.y);
    geometry_ = WindowGeometry{placed.x, placed.y, size.width, size.height};
  } else if (config.centered) {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_default_size(window_, size.width, size.height);

  light_background_ = rgba_of(config.background_rgba);
  dark_background_ = rgba_of(config.dark_background_rgba);
  frame_css_ = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(frame_css_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The light background is the starting point; set_appearance switches it later.
  paint_background(light_background_);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);

  // Ctrl+Q quits, from either window. An accelerator of the window: GTK runs it before the key
  // reaches the webview, so a page can neither keep it nor send it.
  keys_ = gtk_accel_group_new();
  // The closure receives this with no destroy notify, so the window must outlive the accel group;
  // the destructor removes the group first.
  gtk_accel_group_connect(keys_, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags(0),
                          g_cclosure_new(G_CALLBACK(on_quit_key), this, nullptr));
  gtk_window_add_accel_group(window_, keys_);
}

gboolean GtkWebviewWindow::on_quit_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer p) {
  static_cast<GtkWebviewWindow*>(p)->fire(WindowEvent::Kind::QuitRequested);
  // TRUE marks the key as handled.
  return TRUE;
}

std::optional<Rect> GtkWebviewWindow::work_area_at(std::optional<std::pair<int, int>> point) const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  if (!display) return std::nullopt;
  GdkMonitor* monitor = point ? gdk_display_get_monitor_at_point(display, point->first, point->second)
                              : gdk_display_get_primary_monitor(display);
  // Falls back to the first monitor when there is no monitor at the point or no primary monitor.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  return work_area_of(monitor);
}

void GtkWebviewWindow::set_min_size(Size size) {
  GdkGeometry hints{};
  hints.min_width = size.width;
  hints.min_height = size.height;
  // Only the minimum size is hinted; the maximum stays free.
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
}

void GtkWebviewWindow::fit_to_work_area() {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = gw && display ? gdk_display_get_monitor_at_window(display, gw) : nullptr;
  if (!monitor) return;
  const auto work_area = work_area_of(monitor);
  if (!work_area) return;
  const Rect area = *work_area;
  GdkRectangle outer{};
  gdk_window_get_frame_extents(gw, &outer);
  Size now;
  gtk_window_get_size(window_, &now.width, &now.height);
  // The frame is the outer extents minus the client size. For example, outer 820x640 around
  // 800x600 gives a frame of 20x40, never negative.
  const Size frame{std::max(0, outer.width - now.width), std::max(0, outer.height - now.height)};
  // The minimum is fitted even for maximised windows, so a later restore cannot exceed the work
  // area.
  set_min_size(fit_size(min_size_, area, frame));
  // A maximised or full-screen window is the window manager's to place.
  if (gdk_window_get_state(gw) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return;
  const Size fitted = fit_size(now, area, frame);
  if (fitted != now) gtk_window_resize(window_, fitted.width, fitted.height);
  // Places the full outer rectangle, frame included, inside the work area, and moves only when the
  // position actually changes.
  const Rect placed = place_inside({outer.x, outer.y, fitted.width + frame.width, fitted.height + frame.height}, area);
  if (placed.x != outer.x || placed.y != outer.y) gtk_window_move(window_, placed.x, placed.y);
}

gboolean GtkWebviewWindow::on_map(GtkWidget*, GdkEvent*, gpointer p) {
  auto* self = static_cast<GtkWebviewWindow*>(p);
  // A window restored from minimised stays where the window manager puts it back.
  if (self->fit_on_map_) self->fit_to_work_area();
  // Cleared after every map, so restores from minimised skip the fit until hide_now sets it again.
  self->fit_on_map_ = false;
  return FALSE;
}

GtkWebviewWindow::~GtkWebviewWindow() {
  if (window_) {
    // Disconnects every handler bound to this before destroying the window, so no signal reaches a
    // freed object while the window is torn down.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_window_remove_accel_group(window_, keys_);
    g_object_unref(keys_);
    g_object_unref(frame_css_);
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
  }
}

void GtkWebviewWindow::set_web_view(WebKitWebView* view) {
  if (view_) return;
  view_ = view;
  // Hands WebKit the address of background_, which paint_background keeps current.
  webkit_web_view_set_background_color(view_, &background_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Applies whatever show_webview or hide_webview chose before the view existed.
  gtk_widget_set_visible(GTK_WIDGET(view_), view_shown_);
}

void GtkWebviewWindow::load(const std::string& uri) {
  if (view_) webkit_web_view_load_uri(view_, uri.c_str());
}

void GtkWebviewWindow::fire(WindowEvent::Kind kind, bool focused) {
  if (!callbacks_.on_event) return;
  WindowEvent ev;
  ev.kind = kind;
  ev.focused = focused;
  callbacks_.on_event(*this, ev);
}

gboolean GtkWebviewWindow::on_delete(GtkWidget*, GdkEvent*, gpointer p) {
  auto* self = static_cast<GtkWebviewWindow*>(p);
  WindowEvent ev;
  ev.kind = WindowEvent::Kind::CloseRequested;
  // The handler may set prevent_close on the event to keep the window open.
  if (self->callbacks_.on_event) self->callbacks_.on_event(*self, ev);
  // The window is never destroyed: the host may show it again, and the exit path still needs it.
  if (!ev.prevent_close) self->hide_now();
  // TRUE stops GTK's default handler, which would destroy the window.
  return TRUE;
}

gboolean GtkWebviewWindow::on_configure(GtkWidget*, GdkEventConfigure* e, gpointer p) {
  auto* self = static_cast<GtkWebviewWindow*>(p);
  // Geometry is recorded on every configure event, but remember_geometry ignores hidden,
  // maximised, full-screen and minimised states.
  self->remember_geometry();
  // A size change fires Resized, and anything else fires Moved. The first configure always counts
  // as a resize, because last_w_ and last_h_ start at 0.
  if (e->width != self->last_w_ || e->height != self->last_h_) {
    self->last_w_ = e->width;
    self->last_h_ = e->height;
    self->fire(WindowEvent::Kind::Resized);
  } else {
    self->fire(WindowEvent::Kind::Moved);
  }
  return FALSE;
}

gboolean GtkWebviewWindow::on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer p) {
  auto* self = static_cast<GtkWebviewWindow*>(p);
  if (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
    // Caches the iconified bit for minimized_now, which uses it while there is no GdkWindow.
    self->iconified_ = e->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    self->fire(WindowEvent::Kind::Resized);
  }
  return FALSE;
}

gboolean GtkWebviewWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer p) {
  static_cast<GtkWebviewWindow*>(p)->fire(WindowEvent::Kind::Focused, true);
  return FALSE;
}

gboolean GtkWebviewWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer p) {
  static_cast<GtkWebviewWindow*>(p)->fire(WindowEvent::Kind::Focused, false);
  return FALSE;
}

void GtkWebviewWindow::remember_geometry() {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gw && (gdk_window_get_state(gw) &
             (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED)))
    return;
  WindowGeometry g;
  gtk_window_get_position(window_, &g.x, &g.y);
  gtk_window_get_size(window_, &g.width, &g.height);
  // Only the store is locked; the GTK queries above stay on the main thread, while geometry() may
  // be read from any thread.
  std::lock_guard lock(geometry_mutex_);
  geometry_ = g;
}

std::optional<WindowGeometry> GtkWebviewWindow::geometry() const {
  std::lock_guard lock(geometry_mutex_);
  return geometry_;
}

void GtkWebviewWindow::hide_now() {
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  remember_geometry();
  // Keep the position across hide/show: GTK would otherwise let the window manager place it again.
  if (auto g = geometry()) gtk_window_move(window_, g->x, g->y);
  gtk_widget_hide(GTK_WIDGET(window_));
  // The next map is then treated as a first show and refits to the work area.
  fit_on_map_ = true;
  if (callbacks_.on_hidden) callbacks_.on_hidden(*this);
}

Result<void> GtkWebviewWindow::show() {
  return on_main([this] {
    // Restores the remembered position only when the window is hidden; showing an already visible
    // window leaves it where it is.
    if (auto g = geometry(); g && !gtk_widget_get_visible(GTK_WIDGET(window_))) gtk_window_move(window_, g->x, g->y);
    gtk_widget_show(GTK_WIDGET(window_));
  });
}
Result<void> GtkWebviewWindow::hide() {
  return on_main([this] { hide_now(); });
}
Result<void> GtkWebviewWindow::minimize() {
  return on_main([this] { gtk_window_iconify(window_); });
}
Result<void> GtkWebviewWindow::unminimize() {
  return on_main([this] { gtk_window_deiconify(window_); });
}
Result<void> GtkWebviewWindow::set_focus() {
  return on_main([this] { gtk_window_present(window_); });
}
bool GtkWebviewWindow::minimized_now() const {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  return gw ? bool(gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED) : iconified_;
}
// A minimised window is shown to no one: it counts as not visible.
Result<bool> GtkWebviewWindow::is_visible() {
  return call_on_main<bool>(
      [this]() -> Result<bool> { return gtk_widget_get_visible(GTK_WIDGET(window_)) && !minimized_now(); });
}
Result<bool> GtkWebviewWindow::is_minimized() {
  return call_on_main<bool>([this]() -> Result<bool> { return minimized_now(); });
}
// Shown or hidden before the webview exists, it comes that way.
Result<void> GtkWebviewWindow::show_webview() {
  return on_main([this] {
    view_shown_ = true;
    if (view_) gtk_widget_show(GTK_WIDGET(view_));
  });
}
Result<void> GtkWebviewWindow::hide_webview() {
  return on_main([this] {
    view_shown_ = false;
    if (view_) gtk_widget_hide(GTK_WIDGET(view_));
  });
}
Result<void> GtkWebviewWindow::focus_webview() {
  return call_on_main<void>([this]() -> Result<void> {
    // Unlike show_webview, focusing cannot be deferred, so it fails until set_web_view has run.
    if (!view_) return fail("the window " + label_ + " has no webview yet");
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
  });
}

void GtkWebviewWindow::paint_background(const GdkRGBA& colour) {
  background_ = colour;
  if (view_) webkit_web_view_set_background_color(view_, &background_);
  gchar* text = gdk_rgba_to_string(&background_);
  // Produces CSS such as "window { background-color: rgb(255,255,255); }" from GDK's colour
  // string, and this replaces the provider's previous rule.
  std::string css = std::string("window { background-color: ") + text + "; }";
  g_free(text);
  gtk_css_provider_load_from_data(frame_css_, css.c_str(), -1, nullptr);
}

Result<void> GtkWebviewWindow::set_appearance(Appearance appearance) {
  // GTK 3 has one dark preference for the whole application; the windows follow it together. Each
  // window and its webview show the page's background in that theme until the page paints.
  return on_main([this, appearance] {
    GtkSettings* s = gtk_settings_get_default();
    if (!s) return;
    // The desktop's values are read only once, before the first call changes the application-wide
    // setting.
    if (!g_initial_dark) {
      gboolean v = FALSE;
      gchar* theme = nullptr;
      g_object_get(s, "gtk-application-prefer-dark-theme", &v, "gtk-theme-name", &theme, nullptr);
      const std::string_view name = theme ? theme : "";
      g_initial_dark = v;
      // A theme named with a -dark or :dark suffix counts as dark even when the preference is off.
      // For example, "Adwaita:dark" with the preference FALSE gives g_desktop_dark true.
      g_desktop_dark = v || name.ends_with("-dark") || name.ends_with(":dark");
      g_free(theme);
    }
    const bool dark = appearance == Appearance::Dark ? true : appearance == Appearance::Light ? false : *g_desktop_dark;
    g_object_set(s, "gtk-application-prefer-dark-theme",
                 gboolean(appearance == Appearance::System ? *g_initial_dark : dark), nullptr);
    paint_background(dark ? dark_background_ : light_background_);
  });
}

// GTK draws no separate titlebar separator here, so this reports success without doing anything.
Result<void> GtkWebviewWindow::set_titlebar_separator_none() { return {}; }

Result<void> GtkWebviewWindow::start_dragging() {
  return call_on_main<void>([this]() -> Result<void> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return fail("no pointer to drag with");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // Starts a window-manager move with button 1 at the pointer's root position, stamped with the
    // current event's time.
    gtk_window_begin_move_drag(window_, 1, x, y, gtk_get_current_event_time());
    return {};
  });
}

}  // namespace murvex::shell::gtk
