// Waits for the first top-level window with a WM_WINDOW_ROLE to be mapped on the display and prints
// the moment, as CLOCK_MONOTONIC nanoseconds (the clock of Node's process.hrtime), and the role.
// Prints "ready" once it watches, so that the program to be timed is started after that.
//
//   first_map [timeout seconds, default 60]      exit 1 on time-out
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

std::string role_of(Display* display, Window w) {
  Atom role = XInternAtom(display, "WM_WINDOW_ROLE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(display, w, role, 0, 256, False, XA_STRING, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (type == XA_STRING && format == 8) out.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return out;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // windows may be gone before we look

}  // namespace

int main(int argc, char** argv) {
  const int timeout_ms = (argc > 1 ? std::atoi(argv[1]) : 60) * 1000;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  // Windows created at the top level are watched themselves: a window manager reparents a client
  // before mapping it, and the window's own MapNotify reaches us wherever it then sits.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  const long long end = monotonic_ns() + timeout_ms * 1000000LL;
  pollfd pfd{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    while (XPending(display)) {
      XEvent ev;
      XNextEvent(display, &ev);
      if (ev.type == CreateNotify) {
        XSelectInput(display, ev.xcreatewindow.window, StructureNotifyMask);
      } else if (ev.type == MapNotify) {
        const long long at = monotonic_ns();
        std::string role = role_of(display, ev.xmap.window);
        if (!role.empty()) {
          std::printf("%lld %s\n", at, role.c_str());
          return 0;
        }
      }
    }
    const long long left_ms = (end - monotonic_ns()) / 1000000;
    if (left_ms <= 0) return 1;
    ::poll(&pfd, 1, static_cast<int>(left_ms));
  }
}
