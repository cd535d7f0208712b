// Whether the X screen has a system tray of the older XEmbed kind (the selection
// _NET_SYSTEM_TRAY_S<screen> has an owner), which the tray indicator's fallback icon docks into
// where no StatusNotifier host is registered. A tray that starts later announces itself with a
// MANAGER message on the root window; the watch calls on_appeared then, and on_gone when the
// tray's window is destroyed (the tray ended). On a display other than X11 there is never such a
// tray.
#pragma once
#include <gdk/gdk.h>

#include <functional>

namespace murvex::shell::gtk {

class XembedTrayWatch {
 public:
  // Main thread, once GDK has its display. The callbacks come from GDK's event filter.
  XembedTrayWatch(std::function<void()> on_appeared, std::function<void()> on_gone);
  ~XembedTrayWatch();
  XembedTrayWatch(const XembedTrayWatch&) = delete;
  XembedTrayWatch& operator=(const XembedTrayWatch&) = delete;

  // Main thread: asks the X server, so a tray that has gone reads as none.
  bool tray_present() const;

 private:
  static GdkFilterReturn on_event(GdkXEvent* xevent, GdkEvent*, gpointer self);
  // Follows the tray's window to hear of its end.
  void follow(unsigned long window);

  std::function<void()> on_appeared_, on_gone_;
  GdkWindow* root_ = nullptr;  // none on a display other than X11
  unsigned long selection_ = 0, manager_ = 0;
  unsigned long tray_window_ = 0;  // the followed tray's window, or none
};

}  // namespace murvex::shell::gtk
