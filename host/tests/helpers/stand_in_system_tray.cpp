// Test helper: a stand-in system tray of the XEmbed kind, as older panels run one. It takes the
// screen's tray selection, announces itself with a MANAGER message on the root window, prints
// "ready", then "dock <window>" for each icon that asks to be docked. It docks nothing itself, and
// ends on SIGTERM or when the display goes.
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  const Atom selection = XInternAtom(display, name.c_str(), False);
  const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  const Window window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, selection, window, CurrentTime);
  if (XGetSelectionOwner(display, selection) != window) {
    std::fprintf(stderr, "the tray selection is taken\n");
    return 1;
  }
  XClientMessageEvent manager{};
  manager.type = ClientMessage;
  manager.window = root;
  manager.message_type = XInternAtom(display, "MANAGER", False);
  manager.format = 32;
  manager.data.l[0] = CurrentTime;
  manager.data.l[1] = static_cast<long>(selection);
  manager.data.l[2] = static_cast<long>(window);
  XSendEvent(display, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&manager));
  XFlush(display);
  std::printf("ready\n");
  std::fflush(stdout);

  constexpr long kRequestDock = 0;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ClientMessage && event.xclient.message_type == opcode &&
        event.xclient.data.l[1] == kRequestDock) {
      std::printf("dock %#lx\n", static_cast<unsigned long>(event.xclient.data.l[2]));
      std::fflush(stdout);
    }
  }
}
