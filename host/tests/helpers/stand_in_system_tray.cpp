// Test helper: a stand-in system tray of the XEmbed kind, as older panels run one. It takes the
// screen's tray selection, announces itself with a MANAGER message on the root window, prints
// "ready", then docks each icon that asks for it (reparents the icon's window into its own, keeping
// it in its save-set so that the icon outlives the tray) and prints "dock <window>". An icon window
// gone before it is docked (GTK makes a tray icon's window again as the icon settles) is passed
// over, as a real tray does. It ends on SIGTERM or when the display goes.
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include "support/x_manager_selection.hpp"

namespace {

bool g_request_failed = false;

int note_error(Display*, XErrorEvent*) {
  g_request_failed = true;
  return 0;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  const Window tray = announce_manager_selection(display, name.c_str());
  if (tray == None) {
    std::fprintf(stderr, "the tray selection is taken\n");
    return 1;
  }
  const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  XSetErrorHandler(note_error);
  std::printf("ready\n");
  std::fflush(stdout);

  constexpr long kRequestDock = 0;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ClientMessage && event.xclient.message_type == opcode &&
        event.xclient.data.l[1] == kRequestDock) {
      const auto icon = static_cast<Window>(event.xclient.data.l[2]);
      g_request_failed = false;
      XAddToSaveSet(display, icon);
      XReparentWindow(display, icon, tray, 0, 0);
      XSync(display, False);
      if (g_request_failed) continue;
      std::printf("dock %#lx\n", static_cast<unsigned long>(icon));
      std::fflush(stdout);
    }
  }
}
