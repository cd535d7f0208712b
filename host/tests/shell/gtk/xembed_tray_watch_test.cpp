#include "shell/gtk/xembed_tray_watch.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "support/main_context.hpp"
#include "support/x_manager_selection.hpp"

namespace murvex::shell::gtk {
namespace {

using murvex::testing::spin_until;

// A stand-in X client on a connection of its own that takes a manager selection and announces it
// on the root window, as a system tray does when it starts; closing the connection ends it.
class StandInManager {
 public:
  explicit StandInManager(const char* selection_name)
      : display_(XOpenDisplay(nullptr)), window_(announce_manager_selection(display_, selection_name)) {
    EXPECT_NE(window_, static_cast<Window>(None));
  }
  Window window() const { return window_; }
  ~StandInManager() { XCloseDisplay(display_); }
  StandInManager(const StandInManager&) = delete;
  StandInManager& operator=(const StandInManager&) = delete;

 private:
  Display* display_;
  Window window_;
};

TEST(XembedTrayWatch, SeesASystemTrayComeAndGo) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  const std::string selection =
      "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(gdk_screen_get_default()));
  int appeared = 0, gone = 0;
  XembedTrayWatch watch([&] { ++appeared; }, [&] { ++gone; });
  EXPECT_FALSE(watch.tray_present());

  {
    // Another selection's manager (a clipboard manager) is no tray.
    StandInManager other("CLIPBOARD_MANAGER");
    StandInManager tray(selection.c_str());
    ASSERT_TRUE(spin_until([&] { return appeared > 0; }));
    spin_until([] { return false; }, 200);
    EXPECT_EQ(appeared, 1);
    EXPECT_TRUE(watch.tray_present());
    EXPECT_EQ(gone, 0);
  }
  EXPECT_TRUE(spin_until([&] { return !watch.tray_present(); }));
  EXPECT_TRUE(spin_until([&] { return gone > 0; })) << "the tray's end is heard";
  spin_until([] { return false; }, 200);
  EXPECT_EQ(gone, 1) << "the other manager's end is not the tray's";

  // A tray already there when the watch starts is followed too.
  auto* again = new StandInManager(selection.c_str());
  ASSERT_TRUE(spin_until([&] { return watch.tray_present(); }));
  // What GTK's own tray icon selects on the tray's window, on the same connection, stays selected.
  Display* ours = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XSelectInput(ours, again->window(), PropertyChangeMask);
  XembedTrayWatch later([] {}, [&] { ++gone; });
  EXPECT_TRUE(later.tray_present());
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(ours, again->window(), &attributes));
  EXPECT_EQ(attributes.your_event_mask, PropertyChangeMask | StructureNotifyMask);
  delete again;
  EXPECT_TRUE(spin_until([&] { return gone == 3; })) << "both watches hear it";
}

}  // namespace
}  // namespace murvex::shell::gtk
