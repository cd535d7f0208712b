#include "shell/gtk/xembed_tray_watch.hpp"

#include <gdk/gdkx.h>

#include <string>

namespace murvex::shell::gtk {

XembedTrayWatch::XembedTrayWatch(std::function<void()> on_appeared, std::function<void()> on_gone)
    : on_appeared_(std::move(on_appeared)), on_gone_(std::move(on_gone)) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  selection_ = gdk_x11_get_xatom_by_name_for_display(display, selection.c_str());
  manager_ = gdk_x11_get_xatom_by_name_for_display(display, "MANAGER");
  root_ = gdk_screen_get_root_window(screen);
  // A new tray sends its MANAGER message to the root window for the clients that listen to its
  // structure; the end of a tray's window comes as an event of that window, hence a filter on all.
  gdk_window_set_events(root_, GdkEventMask(gdk_window_get_events(root_) | GDK_STRUCTURE_MASK));
  gdk_window_add_filter(nullptr, on_event, this);
  follow(XGetSelectionOwner(GDK_WINDOW_XDISPLAY(root_), selection_));
}

XembedTrayWatch::~XembedTrayWatch() {
  if (root_) gdk_window_remove_filter(nullptr, on_event, this);
}

bool XembedTrayWatch::tray_present() const {
  if (!root_) return false;
  return XGetSelectionOwner(GDK_WINDOW_XDISPLAY(root_), selection_) != None;
}

void XembedTrayWatch::follow(unsigned long window) {
  tray_window_ = window;
  if (window == None) return;
  // The window may be gone already: the error is trapped, and its end is then not heard. The events
  // that GTK's own tray icon asked of it on this connection are kept.
  GdkDisplay* display = gdk_window_get_display(root_);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(xdisplay, window, &attributes))
    XSelectInput(xdisplay, window, attributes.your_event_mask | StructureNotifyMask);
  gdk_x11_display_error_trap_pop_ignored(display);
}

GdkFilterReturn XembedTrayWatch::on_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* watch = static_cast<XembedTrayWatch*>(self);
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type == ClientMessage && event->xclient.window == GDK_WINDOW_XID(watch->root_) &&
      event->xclient.message_type == watch->manager_ &&
      static_cast<unsigned long>(event->xclient.data.l[1]) == watch->selection_) {
    watch->follow(static_cast<unsigned long>(event->xclient.data.l[2]));
    if (watch->on_appeared_) watch->on_appeared_();
  } else if (event->type == DestroyNotify && watch->tray_window_ != None &&
             event->xdestroywindow.window == watch->tray_window_) {
    watch->tray_window_ = None;
    if (watch->on_gone_) watch->on_gone_();
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace murvex::shell::gtk
