#include "app/windows.hpp"

#include <gtest/gtest.h>

#include "app/app_commands.hpp"
#include "app/app_states.hpp"
#include "app/states.hpp"
#include "app/tray.hpp"
#include "support/fake_app.hpp"
#include "support/log_capture.hpp"

namespace murvex::app {
namespace {

using Calls = std::vector<std::string>;

class WindowsTest : public ::testing::Test {
 protected:
  WindowsTest() { testing::manage_app_states(app); }
  std::optional<bool> recorded(const std::string& label) {
    auto map = app.states.get<WebviewSuspend>().get();
    auto it = map.find(label);
    return it == map.end() ? std::nullopt : std::optional<bool>(it->second);
  }
  testing::FakeApp app;
};

// One case of a tray table: a fresh application with its states, whose records are captured, on a
// desktop with or without a tray host.
struct TrayCase {
  explicit TrayCase(bool tray_host) {
    testing::manage_app_states(app);
    app.tray_host = tray_host;
  }
  testing::FakeApp app;
  testing::LogCapture log;
};

TEST_F(WindowsTest, SuspendTable) {
  auto& w = app.window("login");
  struct Step {
    bool suspend;
    bool result;
    bool touches_webview;
  };
  // absent→suspended, suspended→suspended (untouched), →resumed (flip), →resumed, →suspended (flip)
  const Step steps[] = {
      {true, false, true}, {true, false, false}, {false, true, true}, {false, false, true}, {true, true, true}};
  for (const auto& s : steps) {
    w.clear_calls();
    EXPECT_EQ(suspend_webview(app, "login", s.suspend), s.result);
    EXPECT_EQ(recorded("login"), s.suspend);
    EXPECT_EQ(!w.calls().empty(), s.touches_webview);
  }
  EXPECT_FALSE(suspend_webview(app, "nope", true));
  EXPECT_FALSE(recorded("nope"));
  // Resuming a label never recorded shows the webview but reports no flip.
  EXPECT_FALSE(suspend_webview(app, "console", false));
  EXPECT_EQ(app.window("console").calls(), Calls{"show_webview"});
}

TEST_F(WindowsTest, WithoutTheStateSuspendIsAPlainHideOrShow) {
  testing::FakeApp bare;
  EXPECT_FALSE(suspend_webview(bare, "login", true));
  EXPECT_FALSE(suspend_webview(bare, "login", true));
  EXPECT_EQ(bare.window("login").calls(), (Calls{"hide_webview", "hide_webview"}));
}

TEST_F(WindowsTest, CloseToTrayHidesRemembersAndPrevents) {
  auto& console = app.window("console");
  console.visible = true;
  shell::WindowEvent close{shell::WindowEvent::Kind::CloseRequested};
  on_window_event_handler(app, console, close);
  EXPECT_TRUE(close.prevent_close);
  EXPECT_FALSE(console.visible);
  EXPECT_FALSE(console.webview_visible);
  EXPECT_EQ(app.states.get<LastActive>().get(), "console");
  EXPECT_FALSE(app.exit_code);

  // The tray's left click (on release only) brings it back with the webview shown and focused.
  on_tray_icon_event(app, {shell::TrayIconEvent::Kind::Click, shell::TrayIconEvent::Button::Left,
                           shell::TrayIconEvent::ButtonState::Down});
  EXPECT_FALSE(console.visible);
  on_tray_icon_event(app, {shell::TrayIconEvent::Kind::Click, shell::TrayIconEvent::Button::Right,
                           shell::TrayIconEvent::ButtonState::Up});
  EXPECT_FALSE(console.visible);
  console.clear_calls();
  on_tray_icon_event(app, {shell::TrayIconEvent::Kind::Click, shell::TrayIconEvent::Button::Left,
                           shell::TrayIconEvent::ButtonState::Up});
  EXPECT_EQ(console.calls(), (Calls{"show_webview", "unminimize", "show", "focus", "focus_webview"}));
  EXPECT_EQ(app.drain_main(), 1);
  EXPECT_EQ(app.activations, 1);
}

TEST_F(WindowsTest, CloseDependsOnWhetherATrayHostShowsTheIcon) {
  struct Case {
    const char* name;
    bool tray_host, visible, minimized;
    Calls calls;  // what the close did to the window
    const char* last_active;
    const char* record;
  };
  const Case cases[] = {
      {"shown, tray host", true, true, false, {"hide", "hide_webview"}, "console", "隐藏到托盘"},
      {"shown, no tray host", false, true, false, {"minimize"}, "console", "无托盘宿主，最小化窗口"},
      // Closed from the taskbar while minimised: it stays minimised rather than vanishing.
      {"minimised, no tray host", false, false, true, {"minimize"}, "login", "无托盘宿主，最小化窗口"},
      {"hidden, no tray host", false, false, false, {"hide", "hide_webview"}, "login", "隐藏到托盘"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrayCase t(c.tray_host);
    auto& app = t.app;
    auto& log = t.log;
    auto& console = app.window("console");
    console.visible = c.visible;
    console.minimized = c.minimized;
    shell::WindowEvent close{shell::WindowEvent::Kind::CloseRequested};
    on_window_event_handler(app, console, close);
    EXPECT_TRUE(close.prevent_close);
    EXPECT_FALSE(app.exit_code);
    EXPECT_EQ(console.calls(), c.calls);
    EXPECT_EQ(app.states.get<LastActive>().get(), c.last_active);
    EXPECT_EQ(log.text(), std::string("[murvex_client_v2_lib][info] [window] 关闭窗口 console：") + c.record + "\n");
  }
}

TEST_F(WindowsTest, WithoutATrayHostAndEveryWindowHiddenTheLastActiveIsShownMinimised) {
  struct Case {
    const char* name;
    bool tray_host;
    const char* shown;  // a window visible or minimised already, if any
    bool minimised;
    Calls console_calls;
  };
  const Case cases[] = {
      {"every window hidden", false, nullptr, false, {"minimize", "show"}},
      {"the tray still shown", true, nullptr, false, {}},
      {"a window on the screen", false, "login", false, {}},
      {"a window in the taskbar", false, "login", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrayCase t(c.tray_host);
    auto& app = t.app;
    auto& log = t.log;
    app.states.get<LastActive>().set("console");
    if (c.shown) (c.minimised ? app.window(c.shown).minimized : app.window(c.shown).visible) = true;
    on_run_event(app, shell::RunEvent::TrayGone);
    EXPECT_EQ(app.window("console").calls(), c.console_calls);
    EXPECT_EQ(log.holds("[window] 无托盘宿主，最小化显示窗口 console\n"), !c.console_calls.empty());
  }
}

TEST_F(WindowsTest, CloseOfAHiddenWindowKeepsLastActive) {
  shell::WindowEvent close{shell::WindowEvent::Kind::CloseRequested};
  on_window_event_handler(app, app.window("console"), close);
  EXPECT_TRUE(close.prevent_close);
  EXPECT_EQ(app.states.get<LastActive>().get(), "login");
}

TEST_F(WindowsTest, CloseActionQuitExitsOnlyOnExactText) {
  testing::LogCapture log;
  app.states.get<AppPrefsState>().set({false, "QUIT"});
  shell::WindowEvent close{shell::WindowEvent::Kind::CloseRequested};
  on_window_event_handler(app, app.window("login"), close);
  EXPECT_TRUE(close.prevent_close);
  EXPECT_FALSE(app.exit_code);

  app.states.get<AppPrefsState>().set({false, "quit"});
  shell::WindowEvent quit{shell::WindowEvent::Kind::CloseRequested};
  on_window_event_handler(app, app.window("login"), quit);
  EXPECT_FALSE(quit.prevent_close);
  EXPECT_EQ(app.exit_code, 0);
  on_run_event(app, shell::RunEvent::Exit);
  EXPECT_EQ(log.text(),
            "[murvex_client_v2_lib][info] [window] 关闭窗口 login：隐藏到托盘\n"
            "[murvex_client_v2_lib][info] [window] 关闭窗口 login：按设置退出应用\n"
            "[murvex_client_v2_lib][info] [app] 退出应用，停止全部隧道\n");
}

TEST_F(WindowsTest, ResizeSuspendsMinimisedAndResumesVisible) {
  auto& w = app.window("console");
  shell::WindowEvent resized{shell::WindowEvent::Kind::Resized};
  w.minimized = true;
  on_window_event_handler(app, w, resized);
  EXPECT_EQ(recorded("console"), true);
  w.minimized = false;
  w.visible = true;
  w.clear_calls();
  on_window_event_handler(app, w, resized);
  EXPECT_EQ(w.calls(), (Calls{"show_webview", "focus_webview"}));
  // Visible, never suspended: only shown.
  auto& login = app.window("login");
  login.visible = true;
  on_window_event_handler(app, login, resized);
  EXPECT_EQ(login.calls(), Calls{"show_webview"});
  // A failed question counts as not minimised and not visible.
  login.fail_queries = true;
  login.clear_calls();
  on_window_event_handler(app, login, resized);
  EXPECT_TRUE(login.calls().empty());
}

TEST_F(WindowsTest, SwitchWindowShowsTargetHidesOthersAndActivates) {
  app.window("console").visible = true;
  ASSERT_TRUE(switch_window_command(app, "login", app.states.get<LastActive>()));
  EXPECT_TRUE(app.window("login").visible);
  EXPECT_FALSE(app.window("console").visible);
  EXPECT_EQ(recorded("console"), true);
  EXPECT_EQ(app.states.get<LastActive>().get(), "login");
  app.drain_main();
  EXPECT_EQ(app.activations, 1);

  ASSERT_TRUE(switch_window_command(app, "settings", app.states.get<LastActive>()));
  EXPECT_EQ(app.states.get<LastActive>().get(), "settings");
  EXPECT_TRUE(app.window("login").visible);
  EXPECT_EQ(app.drain_main(), 0);
}

TEST_F(WindowsTest, SecondInstanceAndReopenBringBackTheLastActiveWindow) {
  app.states.get<LastActive>().set("console");
  on_second_instance(app, {"--x"}, "/");
  EXPECT_TRUE(app.window("console").visible);
  app.window("console").visible = false;
  on_run_event(app, shell::RunEvent::Reopen);
  EXPECT_TRUE(app.window("console").visible);
  app.drain_main();
  EXPECT_EQ(app.activations, 2);
  // A label naming no window still activates.
  app.states.get<LastActive>().set("gone");
  on_tray_menu_event(app, "show");
  app.drain_main();
  EXPECT_EQ(app.activations, 3);
}

TEST_F(WindowsTest, TrayQuitExitsWithZeroAndUnknownItemsDoNothing) {
  testing::LogCapture log;
  on_tray_menu_event(app, "Quit");
  EXPECT_FALSE(app.exit_code);
  EXPECT_EQ(log.text(), "");
  on_tray_menu_event(app, "quit");
  EXPECT_EQ(app.exit_code, 0);
  EXPECT_EQ(log.text(), "[murvex_client_v2_lib][info] [tray] 菜单退出 Murvex\n");
}

// The quit key of either window quits as the tray's "退出 Murvex" does, shown or not, tray or not.
TEST(QuitKey, EitherWindowExitsWithZeroAndSaysWhich) {
  for (const char* label : {"login", "console"}) {
    for (bool tray_host : {false, true}) {
      TrayCase c(tray_host);
      shell::WindowEvent quit{.kind = shell::WindowEvent::Kind::QuitRequested};
      on_window_event_handler(c.app, c.app.window(label), quit);
      EXPECT_EQ(c.app.exit_code, 0) << label;
      EXPECT_FALSE(quit.prevent_close);
      EXPECT_EQ(c.log.text(),
                std::string("[murvex_client_v2_lib][info] [window] 窗口 ") + label + " 按 Ctrl+Q 退出 Murvex\n");
    }
  }
}

TEST_F(WindowsTest, WindowThemeFollowsExactWords) {
  ASSERT_TRUE(set_window_theme(app, "dark"));
  EXPECT_EQ(app.window("login").appearance, shell::Appearance::System) << "applied on the main thread, later";
  app.drain_main();
  EXPECT_EQ(app.window("login").appearance, shell::Appearance::Dark);
  EXPECT_EQ(app.window("console").appearance, shell::Appearance::Dark);
  apply_window_theme(app, "Dark");
  EXPECT_EQ(app.window("console").appearance, shell::Appearance::System);
  apply_window_theme(app, "light");
  EXPECT_EQ(app.window("console").appearance, shell::Appearance::Light);
}

TEST(Tray, SpecHasTheMenuAndATemplateIcon) {
  testing::FakeApp app;
  auto spec = tray_icon_settings(app);
  EXPECT_EQ(spec.id, "main-tray");
  EXPECT_EQ(spec.tooltip, "Murvex");
  ASSERT_EQ(spec.menu.size(), 3u);
  EXPECT_EQ(spec.menu[0].id, "show");
  EXPECT_EQ(spec.menu[0].text, "显示 Murvex");
  EXPECT_TRUE(spec.menu[1].separator);
  EXPECT_EQ(spec.menu[2].text, "退出 Murvex");
  EXPECT_FALSE(spec.menu_on_left_click);
  ASSERT_EQ(spec.icon_rgba.size(), 220160u);
  size_t opaque = 0;
  for (size_t i = 0; i < spec.icon_rgba.size(); i += 4) {
    EXPECT_EQ(spec.icon_rgba[i] | spec.icon_rgba[i + 1] | spec.icon_rgba[i + 2], 0) << "black pixels only";
    if (spec.icon_rgba[i + 3] == 255) ++opaque;
  }
  EXPECT_GT(opaque, 5000u);
}

}  // namespace
}  // namespace murvex::app
