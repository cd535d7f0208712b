// Test helper: a stand-in system tray of the XEmbed kind, as older panels run one. It takes the
// screen's tray selection, announces itself with a MANAGER message on the root window, prints
// "ready", then "dock <window>" for each icon that asks to be docked. It docks nothing itself, and
// ends on SIGTERM or when the display goes.
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include "support/x_manager_selection.hpp"

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  if (announce_manager_selection(display, name.c_str()) == None) {
    std::fprintf(stderr, "the tray selection is taken\n");
    return 1;
  }
  const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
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
