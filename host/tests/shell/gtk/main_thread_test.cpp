/*
 * Tests the main-thread dispatch and the GTK webview window built on it. call_on_main runs a task
 * inline when already on the thread marked by mark_main_thread. From another thread it fails at
 * once when set_loop_running says no loop runs, and otherwise waits for the loop to run the task.
 * post queues a task without waiting. The window tests need a display and skip without one; they
 * drive the GTK loop through spin_until while checking show and hide from a worker thread,
 * minimising, the Ctrl+Q shortcut and the theme background colours.
 */
#include "shell/gtk/main_thread.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "config/app_config.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "support/main_context.hpp"

namespace murvex::shell::gtk {
namespace {

using murvex::testing::spin_until;

// A window's configuration of the given size, also its minimum.
config::WindowConfig window_config(const char* label, int width, int height) {
  config::WindowConfig wc;
  wc.label = label;
  wc.title = "Murvex";
  wc.width = wc.min_width = width;
  wc.height = wc.min_height = height;
  return wc;
}

TEST(MainThread, CallsRunInlineOnMainAndPostedFromElsewhere) {
  mark_main_thread();
  // Clears the running flag so the first two cases see no loop, whatever an earlier test left set.
  set_loop_running(false);
  // On the main thread: at once, even with no loop running (never waits for itself).
  auto here = call_on_main<int>([]() -> Result<int> { return 7; });
  ASSERT_TRUE(here);
  EXPECT_EQ(*here, 7);

  // From another thread with no loop: an error at once instead of a wait.
  Result<int> no_loop = 0;
  // Without the error the worker would block on a loop that never runs, and this join would hang.
  std::thread([&] { no_loop = call_on_main<int>([]() -> Result<int> { return 1; }); }).join();
  EXPECT_FALSE(no_loop);

  // From another thread with the loop running: executed on the main thread, result handed back.
  set_loop_running(true);
  std::atomic<bool> finished{false};
  Result<bool> ran_on_main = false;
  std::thread worker([&] {
    // on_main_thread is evaluated inside the task, so true here shows the task ran on the marked
    // thread and not on the worker.
    ran_on_main = call_on_main<bool>([]() -> Result<bool> { return on_main_thread(); });
    finished = true;
  });
  // The worker's call can only complete while the main thread turns the loop inside spin_until; a
  // plain join here would wait forever.
  EXPECT_TRUE(spin_until([&] { return finished.load(); }));
  worker.join();
  // Reset before the assertions, so a failure does not leave the flag set for later tests.
  set_loop_running(false);
  ASSERT_TRUE(ran_on_main);
  EXPECT_TRUE(*ran_on_main);

  // post() never waits: the task runs on a later loop iteration.
  bool posted = false;
  post([&] { posted = true; });
  // Checked before spinning: post was called on the main thread itself, yet the task did not run
  // inline.
  EXPECT_FALSE(posted);
  EXPECT_TRUE(spin_until([&] { return posted; }));
}

TEST(GtkWindow, OperationsFromAWorkerThreadAndGeometry) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  mark_main_thread();
  const config::WindowConfig wc = window_config("login", 440, 640);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  std::vector<WindowEvent::Kind> events;
  int hidden = 0;
  GtkWebviewWindow::Callbacks cb;
  cb.on_event = [&](GtkWebviewWindow&, WindowEvent& e) { events.push_back(e.kind); };
  cb.on_hidden = [&](GtkWebviewWindow&) { ++hidden; };
  GtkWebviewWindow window(wc, WindowGeometry{50, 60, 500, 700}, cb);
  // A webview hidden before the backend hands it over comes hidden; there is nothing to focus yet.
  EXPECT_TRUE(window.hide_webview());
  EXPECT_FALSE(window.focus_webview());
  window.set_web_view(view);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(view)));

  set_loop_running(true);
  std::atomic<bool> finished{false};
  Result<bool> visible_after_show = false, visible_after_hide = true;
  std::thread worker([&] {
    // Every call here goes through the dispatch tested above. A failing ASSERT only ends the
    // lambda, so finished is never set and spin_until reports the failure.
    ASSERT_TRUE(window.show());
    visible_after_show = window.is_visible();
    ASSERT_TRUE(window.hide_webview());
    ASSERT_TRUE(window.show_webview());
    ASSERT_TRUE(window.hide());
    visible_after_hide = window.is_visible();
    finished = true;
  });
  EXPECT_TRUE(spin_until([&] { return finished.load(); }));
  worker.join();
  ASSERT_TRUE(visible_after_show && visible_after_hide);
  EXPECT_TRUE(*visible_after_show);
  EXPECT_FALSE(*visible_after_hide);
  // on_hidden fired once, for hide(); neither hide_webview call counted.
  EXPECT_EQ(hidden, 1);
  // The saved geometry is where the window starts.
  auto g = window.geometry();
  ASSERT_TRUE(g);
  // The constructor's geometry, 500 by 700, wins over the config's 440 by 640.
  EXPECT_EQ(g->width, 500);
  EXPECT_EQ(g->height, 700);

  // A close request the handler does not prevent only hides the window; it is never destroyed.
  ASSERT_TRUE(window.show());
  // The predicate never holds, so this just runs the loop until the 300 limit passes, giving the
  // window time to be mapped before the delete event arrives.
  spin_until([&] { return false; }, 300);
  GdkEvent* del = gdk_event_new(GDK_DELETE);
  // The event holds its own reference to the GdkWindow, which gdk_event_free releases.
  del->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window.gtk_window()))));
  gtk_main_do_event(del);
  gdk_event_free(del);
  EXPECT_NE(std::find(events.begin(), events.end(), WindowEvent::Kind::CloseRequested), events.end());
  EXPECT_FALSE(*window.is_visible());
  // GTK_IS_WINDOW confirms the object is still a live GtkWindow after the close request.
  EXPECT_TRUE(GTK_IS_WINDOW(window.gtk_window()));
  set_loop_running(false);
}

TEST(GtkWindow, AMinimisedWindowIsNotVisible) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  mark_main_thread();
  GtkWebviewWindow window(window_config("console", 600, 400), std::nullopt, {});
  window.set_web_view(WEBKIT_WEB_VIEW(webkit_web_view_new()));
  ASSERT_TRUE(window.show());
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.gtk_window())); }));
  EXPECT_TRUE(*window.is_visible());

  gtk_window_iconify(window.gtk_window());
  // Iconifying is only a request to the window manager, so the state is polled; where nothing
  // minimises the window, this fails with the message given.
  ASSERT_TRUE(spin_until([&] { return *window.is_minimized(); })) << "the window manager did not minimise it";
  EXPECT_FALSE(*window.is_visible()) << "a minimised window is shown to no one";

  ASSERT_TRUE(window.unminimize());
  ASSERT_TRUE(spin_until([&] { return !*window.is_minimized(); }));
  EXPECT_TRUE(*window.is_visible());
}

// Sends a key press to the window as the display does; true when something took it.
bool press_key(GtkWebviewWindow& window, guint keyval, GdkModifierType state) {
  GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
  // The window's GdkWindow gets its own reference, released by gdk_event_free. The hardware
  // keycode and the keyboard device are filled in so the event looks like one from the display.
  e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window.gtk_window()))));
  e->key.keyval = keyval;
  e->key.state = state;
  e->key.time = GDK_CURRENT_TIME;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
      n > 0)
    e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  const gboolean taken = gtk_widget_event(GTK_WIDGET(window.gtk_window()), e);
  gdk_event_free(e);
  return taken;
}

TEST(GtkWindow, CtrlQIsTheWindowsBeforeItsWebviewSeesIt) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  mark_main_thread();
  std::vector<WindowEvent::Kind> events;
  GtkWebviewWindow::Callbacks cb;
  cb.on_event = [&](GtkWebviewWindow&, WindowEvent& e) { events.push_back(e.kind); };
  GtkWebviewWindow window(window_config("console", 600, 400), std::nullopt, cb);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  window.set_web_view(view);
  ASSERT_TRUE(window.show());
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.gtk_window())); }));
  // With the webview focused, the window must take Ctrl+Q ahead of the page that would otherwise
  // get the key.
  gtk_widget_grab_focus(GTK_WIDGET(view));
  const auto quits = [&] { return std::count(events.begin(), events.end(), WindowEvent::Kind::QuitRequested); };

  EXPECT_TRUE(press_key(window, GDK_KEY_q, GDK_CONTROL_MASK));
  EXPECT_EQ(quits(), 1);
  // Caps Lock on changes nothing; q alone, or with other keys held, is the page's.
  EXPECT_TRUE(press_key(window, GDK_KEY_Q, GdkModifierType(GDK_CONTROL_MASK | GDK_LOCK_MASK)));
  EXPECT_EQ(quits(), 2);
  // The return values are not checked here; only the count of quit requests matters, and it must
  // stay at two.
  press_key(window, GDK_KEY_q, GdkModifierType(0));
  press_key(window, GDK_KEY_q, GdkModifierType(GDK_CONTROL_MASK | GDK_MOD1_MASK));
  press_key(window, GDK_KEY_w, GDK_CONTROL_MASK);
  EXPECT_EQ(quits(), 2);
}

TEST(GtkWindow, TheWindowAndItsWebviewShowTheThemesBackground) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  mark_main_thread();
  config::WindowConfig wc = window_config("login", 440, 640);
  // Distinct opaque light and dark colours, so each comparison shows which of the two was applied.
  const std::uint8_t light[4] = {250, 251, 252, 255}, dark[4] = {15, 19, 27, 255};
  std::copy(std::begin(light), std::end(light), wc.background_rgba);
  std::copy(std::begin(dark), std::end(dark), wc.dark_background_rgba);
  GtkWebviewWindow window(wc, std::nullopt, {});
  const auto frame = [&] {
    GdkRGBA* c = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(GTK_WIDGET(window.gtk_window())), GTK_STATE_FLAG_NORMAL,
                          "background-color", &c, nullptr);
    // Channels come as fractions, so scaling by 255 and adding .5 before truncating gives back the
    // integers set above: 250/255 times 255 plus .5 truncates to 250.
    std::array<int, 3> rgb{int(c->red * 255 + .5), int(c->green * 255 + .5), int(c->blue * 255 + .5)};
    gdk_rgba_free(c);
    return rgb;
  };
  const auto shown = [](WebKitWebView* v) {
    GdkRGBA c;
    webkit_web_view_get_background_color(v, &c);
    return std::array<int, 3>{int(c.red * 255 + .5), int(c.green * 255 + .5), int(c.blue * 255 + .5)};
  };
  EXPECT_EQ(frame(), (std::array<int, 3>{250, 251, 252}));
  // Dark before the webview is there: the webview comes dark.
  ASSERT_TRUE(window.set_appearance(Appearance::Dark));
  EXPECT_EQ(frame(), (std::array<int, 3>{15, 19, 27}));
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  window.set_web_view(view);
  EXPECT_EQ(shown(view), (std::array<int, 3>{15, 19, 27}));
  ASSERT_TRUE(window.set_appearance(Appearance::Light));
  EXPECT_EQ(frame(), (std::array<int, 3>{250, 251, 252}));
  EXPECT_EQ(shown(view), (std::array<int, 3>{250, 251, 252}));
  // Following the desktop, whose theme here is light.
  ASSERT_TRUE(window.set_appearance(Appearance::System));
  // System takes its colour from the desktop theme, so this expects the light colour.
  EXPECT_EQ(shown(view), (std::array<int, 3>{250, 251, 252}));
}

}  // namespace
}  // namespace murvex::shell::gtk
