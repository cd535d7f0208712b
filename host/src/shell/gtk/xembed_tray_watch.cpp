#include "shell/gtk/xembed_tray_watch.hpp"

#include <gdk/gdkx.h>

#include <string>

namespace murvex::shell::gtk {

XembedTrayWatch::XembedTrayWatch(std::function<void()> on_appeared) : on_appeared_(std::move(on_appeared)) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  selection_ = gdk_x11_get_xatom_by_name_for_display(display, selection.c_str());
  manager_ = gdk_x11_get_xatom_by_name_for_display(display, "MANAGER");
  root_ = gdk_screen_get_root_window(screen);
  // A new tray sends its MANAGER message to the root window for the clients that listen to its structure.
  gdk_window_set_events(root_, GdkEventMask(gdk_window_get_events(root_) | GDK_STRUCTURE_MASK));
  gdk_window_add_filter(root_, on_root_event, this);
}

XembedTrayWatch::~XembedTrayWatch() {
  if (root_) gdk_window_remove_filter(root_, on_root_event, this);
}

bool XembedTrayWatch::tray_present() const {
  if (!root_) return false;
  return XGetSelectionOwner(GDK_WINDOW_XDISPLAY(root_), selection_) != None;
}

GdkFilterReturn XembedTrayWatch::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* watch = static_cast<XembedTrayWatch*>(self);
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type == ClientMessage && event->xclient.message_type == watch->manager_ &&
      static_cast<unsigned long>(event->xclient.data.l[1]) == watch->selection_ && watch->on_appeared_)
    watch->on_appeared_();
  return GDK_FILTER_CONTINUE;
}

}  // namespace murvex::shell::gtk
