// For tests and their helpers: takes a manager selection on the X screen (a system tray's, a
// clipboard manager's) and announces it with a MANAGER message on the root window, as such a
// manager does when it starts. Answers the window that owns the selection, or None when another
// client kept it.
#pragma once
#include <X11/Xlib.h>

inline Window announce_manager_selection(Display* display, const char* selection_name) {
  const Window root = DefaultRootWindow(display);
  const Atom selection = XInternAtom(display, selection_name, False);
  const Window window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, selection, window, CurrentTime);
  if (XGetSelectionOwner(display, selection) != window) return None;
  XClientMessageEvent message{};
  message.type = ClientMessage;
  message.window = root;
  message.message_type = XInternAtom(display, "MANAGER", False);
  message.format = 32;
  message.data.l[0] = CurrentTime;
  message.data.l[1] = static_cast<long>(selection);
  message.data.l[2] = static_cast<long>(window);
  XSendEvent(display, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&message));
  XFlush(display);
  return window;
}
