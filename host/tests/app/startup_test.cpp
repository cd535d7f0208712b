/*
 * Tests the start-up path: routing to the login or console window from the stored key, showing
 * that window with the tray and a suspend timer, suspending hidden webviews, and setup_app reading
 * prefs and the window theme before the routing and the orphan clean-up run on threads of their
 * own. The fake app records what is posted to the main thread, so a test can check the post and
 * then run the main-thread part itself. The last test starts real processes to check which
 * left-over frpc processes kill_orphaned_frpc ends.
 */
#include "app/startup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/app_states.hpp"
#include "app/states.hpp"
#include "auth/session.hpp"
#include "support/fake_app.hpp"
#include "support/log_capture.hpp"

// The process environment, handed to posix_spawn so the spawned programs inherit this test's
// environment.
extern char** environ;

namespace murvex::app {
namespace {
namespace fs = std::filesystem;

// Every test of this fixture starts with the app's states registered on its fake app.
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
  // Each case uses a fresh app with only the three states the routing touches, shadowing the
  // fixture's app.
  for (const auto& c : cases) {
    testing::FakeApp app;
    app.states.manage<LastActive>();
    app.states.manage<WebviewSuspend>();
    app.states.manage<auth::Session>();
    if (c.stored) app.credentials_fake.items[{auth::kKeychainService, auth::kKeychainAccount}] = *c.stored;
    // The routing body posts show_start_window; run its main-thread part here with the timer recorded.
    route_start_window(app, c.hide);
    // Routing posts exactly one main-thread task, which stays queued; the expected route is
    // rebuilt below and passed to show_start_window directly.
    EXPECT_EQ(app.pending_main(), 1u);
    // An empty stored key counts as none, so it routes to login like a missing item.
    const bool key = c.stored && !c.stored->empty();
    const StartRoute route{key, c.hide, key ? "console" : "login"};
    EXPECT_EQ(app.states.get<LastActive>().get(), c.label);
    EXPECT_EQ(app.states.get<auth::Session>().get().has_value(), c.restored);
    int timers = 0;
    // The callback stands in for the suspend timer and must be scheduled once per start.
    show_start_window(app, route, [&](shell::App&) { ++timers; });
    EXPECT_EQ(timers, 1);
    auto events = app.events();
    // Only a restored session is announced, as a broadcast to every window with a null payload.
    EXPECT_EQ(events.size(), c.restored ? 1u : 0u);
    if (c.restored) {
      EXPECT_EQ(events[0].target, "*");
      EXPECT_EQ(events[0].event, "session-restored");
      EXPECT_TRUE(events[0].payload.is_null());
    }
    EXPECT_EQ(app.window(c.label).visible, c.shown);
    EXPECT_FALSE(app.window(c.label == "login" ? "console" : "login").visible);
    ASSERT_TRUE(app.tray) << "built once the start window is up, also when it stays hidden";
    EXPECT_EQ(app.tray->id, "main-tray");
  }
}

// A tray that fails does not stop the start: the window still shows, the timer is still scheduled,
// and the failure goes to the error log with the tray's own message.
TEST_F(StartupTest, ATrayThatCannotBeBuiltIsLoggedAndTheStartGoesOn) {
  testing::LogCapture log;
  app.tray_error = "no tray";
  int timers = 0;
  show_start_window(app, {false, false, "login"}, [&](shell::App&) { ++timers; });
  EXPECT_TRUE(app.window("login").visible);
  EXPECT_EQ(timers, 1);
  EXPECT_TRUE(log.holds("[murvex_client_v2_lib][error] [tray] 托盘无法创建：no tray\n"));
}

// With tray_host true the hidden start window stays hidden; with false it ends up visible and
// minimised.
TEST_F(StartupTest, AStartWindowKeptHiddenIsShownMinimisedOnceTheDesktopSaysNothingShowsTheTray) {
  for (bool tray_host : {true, false}) {
    testing::FakeApp app;
    testing::manage_app_states(app);
    app.tray_host = tray_host;
    app.states.get<LastActive>().set("console");
    show_start_window(app, {true, true, "console"}, [](shell::App&) {});
    EXPECT_FALSE(app.window("console").visible) << "hidden until the desktop has answered";
    // The desktop's answer is handled on the main thread, so the window changes only once the
    // queued work runs.
    app.drain_main();
    EXPECT_EQ(app.window("console").visible, !tray_host);
    EXPECT_EQ(app.window("console").minimized, !tray_host);
    EXPECT_FALSE(app.window("login").visible);
  }
}

// A failing keychain read is treated like a missing key: login is routed and the session stays
// empty.
TEST_F(StartupTest, KeychainFailureMeansLogin) {
  app.credentials_fake.read_error = "access denied";
  route_start_window(app, false);
  EXPECT_EQ(app.states.get<LastActive>().get(), "login");
  EXPECT_FALSE(app.states.get<auth::Session>().get());
}

TEST_F(StartupTest, HiddenWindowsAreSuspendedAfterTheTimer) {
  app.window("login").visible = true;
  // Only the visible login window keeps its webview; the hidden console is suspended and marked
  // true in the WebviewSuspend map.
  suspend_hidden_webviews(app);
  EXPECT_TRUE(app.window("login").webview_visible);
  EXPECT_FALSE(app.window("console").webview_visible);
  EXPECT_EQ(app.states.get<WebviewSuspend>().get().at("console"), true);
  // The timer fires through the main-thread queue; hiding login before it runs means the one
  // drained task suspends login as well.
  schedule_webview_suspend(app, std::chrono::milliseconds(1));
  app.window("login").visible = false;
  EXPECT_EQ(app.drain_main(), 1);
  EXPECT_FALSE(app.window("login").webview_visible);
}

TEST_F(StartupTest, SetupLoadsPrefsAndStartsTheRoutingAndTheCleanUp) {
  testing::LogCapture log;
  fs::create_directories(*app.app_data_dir());
  std::ofstream(*app.app_data_dir() / "prefs.json") << R"({"hideOnStart":true,"closeAction":"quit"})";
  // Setup reads the appearance from this file and applies it to both windows.
  std::ofstream(*app.app_data_dir() / "window-theme") << "dark";
  ASSERT_TRUE(setup_app(app));
  EXPECT_EQ(app.states.get<AppPrefsState>().get(), (AppPrefs{true, "quit"}));
  // The windows are dark before any is shown.
  for (const char* label : {"login", "console"}) {
    EXPECT_EQ(app.window(label).appearance, shell::Appearance::Dark) << label;
    EXPECT_FALSE(app.window(label).visible) << label;
  }
  EXPECT_FALSE(app.tray) << "the tray waits for the start window";
  // The routing thread posts its result to the main thread (left unrun: it would start the real timer).
  for (int i = 0; i < 200 && app.pending_main() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(app.pending_main(), 1u);

  // The orphan clean-up runs on a thread of its own and says what it found.
  EXPECT_TRUE(log.wait_for("[murvex_client_v2_lib::frpc][info] [frpc] 启动自愈：无残留 frpc 孤儿进程\n"));
}

// Starts a direct child of this process; the pid stays 0 if posix_spawn fails, which the
// expectation reports.
pid_t spawn(const std::string& path, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, args.data(), environ), 0);
  return pid;
}

// Starts the program as a left-over of another run would be: a shell starts it in the background
// and ends, so that its parent is no longer this process. Answers its pid.
pid_t spawn_orphan(const std::vector<std::string>& argv) {
  int out[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);  // only the duplicate on 1 reaches the shell
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // The script runs its arguments ("$@", with "sh" as $0) in the background with all three streams
  // redirected, prints the background pid with echo $!, and exits at once, so the program is
  // adopted by another parent.
  std::vector<std::string> sh = {"/bin/sh", "-c", "\"$@\" </dev/null >/dev/null 2>&1 & echo $!", "sh"};
  sh.insert(sh.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (auto& a : sh) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t shell = 0;
  EXPECT_EQ(posix_spawn(&shell, "/bin/sh", &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buf[32];
  // Reads until end of file, which comes once the shell exits: the parent's write end is already
  // closed and the background program writes to /dev/null instead.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(shell, &status, 0);
  // atol stops at the trailing newline; with no output the pid comes out as 0.
  return static_cast<pid_t>(std::atol(text.c_str()));
}

// Reaps a child of this process, polling without blocking up to 300 times at 10 ms, about 3
// seconds.
bool ended(pid_t pid) {
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A process that is not this one's child: gone, or a zombie its new parent has not reaped yet.
bool orphan_ended(pid_t pid) {
  for (int i = 0; i < 300; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or empty stat file means the process is gone; a state field of Z after the
    // parenthesised command name means a zombie.
    if (stat.empty() || stat.find(") Z ") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The helper is copied to bin/frpc so the processes run with the path the clean-up is given.
TEST(OrphanCleanup, KillsOnlyLeftOverExactFrpcCommandLinesInsideTheConfigDir) {
  testing::FakeApp app;
  fs::path bin = app.root / "bin", config = app.root / "data" / "frpc";
  fs::create_directories(bin);
  fs::create_directories(config);
  fs::copy_file(fs::path(MURVEX_TEST_HELPER_DIR) / "test_idle", bin / "frpc");
  const std::string frpc = (bin / "frpc").string(), dir = config.string();

  // Only this one is an orphan running the copied frpc with just "-c" and a .toml file directly
  // inside the configuration directory.
  pid_t stale = spawn_orphan({frpc, "-c", dir + "/0a1b.toml"});
  const std::string idle = std::string(MURVEX_TEST_HELPER_DIR) + "/test_idle";
  // Each survivor differs in one way: an extra argument, a file in a subdirectory, a sibling
  // directory sharing the prefix, and another program whose single argument only contains the
  // command text.
  const pid_t survivors[] = {
      spawn_orphan({frpc, "-c", dir + "/0a1b.toml", "-x"}), spawn_orphan({frpc, "-c", dir + "/sub/0a1b.toml"}),
      spawn_orphan({frpc, "-c", dir + "-other/0a1b.toml"}),
      spawn_orphan({idle, frpc + " -c " + dir + "/x.toml"}),  // merely mentions the directory
  };
  // One of this run's own tunnels, started before the clean-up ends.
  pid_t own = spawn(frpc, {frpc, "-c", dir + "/0a1b.toml"});
  // Gives the processes time to exec, so their command lines are the ones under test when the
  // clean-up runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  auto killed = kill_orphaned_frpc(bin / "frpc", config);
  ASSERT_TRUE(killed);
  // Exactly one process is killed: the stale orphan.
  EXPECT_EQ(*killed, 1);
  EXPECT_TRUE(orphan_ended(stale));
  for (pid_t survivor : survivors) {
    EXPECT_EQ(::kill(survivor, 0), 0) << "survives: " << survivor;
    ::kill(survivor, SIGKILL);
  }
  // A matching command line alone is not enough: the process whose parent is this one is left
  // running.
  EXPECT_EQ(::kill(own, 0), 0) << "this run's own frpc survives";
  ::kill(own, SIGKILL);
  // Reaping the own child and waiting on the killed survivors clears them before the second run.
  ended(own);
  for (pid_t survivor : survivors) orphan_ended(survivor);
  // With the stale process ended and the rest killed, a second clean-up finds nothing to kill.
  EXPECT_EQ(*kill_orphaned_frpc(bin / "frpc", config), 0);
}

}  // namespace
}  // namespace murvex::app
