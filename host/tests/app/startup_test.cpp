#include "app/startup.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/app_states.hpp"
#include "app/states.hpp"
#include "auth/session.hpp"
#include "support/fake_app.hpp"

extern char** environ;

namespace murvex::app {
namespace {
namespace fs = std::filesystem;

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() { testing::manage_app_states(app); }
  testing::FakeApp app;
};

TEST_F(StartupTest, RoutesByStoredKey) {
  struct Case {
    std::optional<std::string> stored;
    bool hide;
    std::string label;
    bool restored;
    bool shown;
  };
  const Case cases[] = {
      {std::nullopt, false, "login", false, true},
      {std::string(""), false, "login", false, true},
      {std::string("sk-1"), false, "console", true, true},
      {std::string("sk-1"), true, "console", true, false},
  };
  for (const auto& c : cases) {
    testing::FakeApp app;
    app.states.manage<LastActive>();
    app.states.manage<WebviewSuspend>();
    app.states.manage<auth::Session>();
    if (c.stored) app.credentials_fake.items[{auth::kKeychainService, auth::kKeychainAccount}] = *c.stored;
    // The routing body posts show_start_window; run its main-thread part here with the timer recorded.
    route_start_window(app, c.hide);
    EXPECT_EQ(app.pending_main(), 1u);
    const bool key = c.stored && !c.stored->empty();
    const StartRoute route{key, c.hide, key ? "console" : "login"};
    EXPECT_EQ(app.states.get<LastActive>().get(), c.label);
    EXPECT_EQ(app.states.get<auth::Session>().get().has_value(), c.restored);
    int timers = 0;
    show_start_window(app, route, [&](shell::App&) { ++timers; });
    EXPECT_EQ(timers, 1);
    auto events = app.events();
    EXPECT_EQ(events.size(), c.restored ? 1u : 0u);
    if (c.restored) {
      EXPECT_EQ(events[0].target, "*");
      EXPECT_EQ(events[0].event, "session-restored");
      EXPECT_TRUE(events[0].payload.is_null());
    }
    EXPECT_EQ(app.window(c.label).visible, c.shown);
    EXPECT_FALSE(app.window(c.label == "login" ? "console" : "login").visible);
  }
}

TEST_F(StartupTest, KeychainFailureMeansLogin) {
  app.credentials_fake.read_error = "access denied";
  route_start_window(app, false);
  EXPECT_EQ(app.states.get<LastActive>().get(), "login");
  EXPECT_FALSE(app.states.get<auth::Session>().get());
}

TEST_F(StartupTest, HiddenWindowsAreSuspendedAfterTheTimer) {
  app.window("login").visible = true;
  suspend_hidden_webviews(app);
  EXPECT_TRUE(app.window("login").webview_visible);
  EXPECT_FALSE(app.window("console").webview_visible);
  EXPECT_EQ(app.states.get<WebviewSuspend>().get().at("console"), true);
  schedule_webview_suspend(app, std::chrono::milliseconds(1));
  app.window("login").visible = false;
  EXPECT_EQ(app.drain_main(), 1);
  EXPECT_FALSE(app.window("login").webview_visible);
}

TEST_F(StartupTest, SetupLoadsPrefsAndBuildsTheTray) {
  fs::create_directories(*app.app_data_dir());
  std::ofstream(*app.app_data_dir() / "prefs.json") << R"({"hideOnStart":true,"closeAction":"quit"})";
  ASSERT_TRUE(setup_app(app));
  EXPECT_EQ(app.states.get<AppPrefsState>().get(), (AppPrefs{true, "quit"}));
  ASSERT_TRUE(app.tray);
  EXPECT_EQ(app.tray->id, "main-tray");
  // The routing thread posts its result to the main thread (left unrun: it would start the real timer).
  for (int i = 0; i < 200 && app.pending_main() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(app.pending_main(), 1u);

  testing::FakeApp failing;
  failing.states.manage<AppPrefsState>();
  failing.tray_error = "no tray";
  EXPECT_EQ(setup_app(failing).error(), "no tray");
  for (int i = 0; i < 200 && failing.pending_main() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

pid_t spawn(const std::string& path, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, args.data(), environ), 0);
  return pid;
}

bool ended(pid_t pid) {
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(OrphanCleanup, KillsOnlyExactFrpcCommandLinesInsideTheConfigDir) {
  testing::FakeApp app;
  fs::path bin = app.root / "bin", config = app.root / "data" / "frpc";
  fs::create_directories(bin);
  fs::create_directories(config);
  fs::copy_file(fs::path(MURVEX_TEST_HELPER_DIR) / "test_idle", bin / "frpc");
  const std::string frpc = (bin / "frpc").string(), dir = config.string();

  pid_t stale = spawn(frpc, {frpc, "-c", dir + "/0a1b.toml"});
  pid_t extra_arg = spawn(frpc, {frpc, "-c", dir + "/0a1b.toml", "-x"});
  pid_t nested = spawn(frpc, {frpc, "-c", dir + "/sub/0a1b.toml"});
  pid_t elsewhere = spawn(frpc, {frpc, "-c", dir + "-other/0a1b.toml"});
  const std::string idle = std::string(MURVEX_TEST_HELPER_DIR) + "/test_idle";
  pid_t decoy = spawn(idle, {idle, frpc + " -c " + dir + "/x.toml"});  // merely mentions the directory
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  auto killed = kill_orphaned_frpc(bin / "frpc", config);
  ASSERT_TRUE(killed);
  EXPECT_EQ(*killed, 1);
  EXPECT_TRUE(ended(stale));
  for (pid_t survivor : {extra_arg, nested, elsewhere, decoy}) {
    EXPECT_EQ(::kill(survivor, 0), 0) << "survives: " << survivor;
    ::kill(survivor, SIGKILL);
    ended(survivor);
  }
  EXPECT_EQ(*kill_orphaned_frpc(bin / "frpc", config), 0);
}

}  // namespace
}  // namespace murvex::app
