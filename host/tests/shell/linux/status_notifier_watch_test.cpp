/*
 * Checks that StatusNotifierWatch follows whether a tray host is registered, on a private session
 * bus that each test brings up and takes down. StandInWatcher runs the helper executable as a
 * child on that bus and drives it through its standard input. Each command is one line, and the
 * helper echoes it once its signal is out. The test runs the main loop with spin_until and
 * compares every value the watch's callback reported, in order.
 */
#include "shell/linux/status_notifier_watch.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/main_context.hpp"

extern char** environ;

namespace murvex::shell {
namespace {

using murvex::testing::spin_until;

// The stand-in watcher (tests/helpers) as a child process on the test's bus, driven by its standard input.
class StandInWatcher {
 public:
  // The pipes are close-on-exec, but the dup2 actions give the child copies on standard input and
  // output without that flag, so only those two ends reach the helper.
  explicit StandInWatcher(bool host) {
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string exe = std::string(MURVEX_TEST_HELPER_DIR) + "/stand_in_tray_watcher";
    std::vector<char*> argv{exe.data()};
    std::string flag = "--host";
    if (host) argv.push_back(flag.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends are closed above so that a read on from_ sees end of stream once the helper
    // exits, instead of waiting on a write end the parent still holds.
    to_ = in[1];
    from_ = out[0];
    // The constructor blocks until the helper prints "ready".
    EXPECT_EQ(read_line(), "ready");
  }
  ~StandInWatcher() { stop(); }

  // Sends a command and waits until the stand-in has sent its signal.
  void send(const std::string& command) {
    std::string line = command + "\n";
    ASSERT_EQ(::write(to_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // Lines before the echo are discarded, so send returns only after the helper has emitted the
    // change for this command.
    while (read_line() != command) {
    }
  }

  void stop() {
    // A pid_ of 0 marks the helper as stopped, so the destructor does nothing after an explicit
    // stop.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(to_);
    ::close(from_);
    pid_ = 0;
  }

 private:
  std::string read_line() {
    std::string line;
    char c;
    while (::read(from_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  pid_t pid_ = 0;
  int to_ = -1, from_ = -1;
};

class StatusNotifierWatchTest : public ::testing::Test {
 protected:
  // A private session bus for this test alone: the watcher's name is owned by nothing else.
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    // GLib's test bus sets DBUS_SESSION_BUS_ADDRESS for this process, so both the watch and the
    // spawned helper, which inherits environ, use it.
    g_test_dbus_up(bus_);
  }
  void TearDown() override {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  GTestDBus* bus_ = nullptr;
};

TEST_F(StatusNotifierWatchTest, FollowsTheWatcherAndItsHosts) {
  std::vector<bool> changes;
  StatusNotifierWatch watch([&](bool registered) { changes.push_back(registered); });
  EXPECT_TRUE(changes.empty()) << "the answer comes from the loop";
  EXPECT_TRUE(spin_until([&] { return !changes.empty(); }));
  EXPECT_FALSE(watch.host_registered()) << "no watcher: no host";

  {
    StandInWatcher watcher(false);
    // The predicate never holds, so this only runs the loop for 300 ms, giving the watch time to
    // see the new watcher before the check.
    spin_until([] { return false; }, 300);
    EXPECT_FALSE(watch.host_registered()) << "a watcher without a host";
    watcher.send("host");
    EXPECT_TRUE(spin_until([&] { return watch.host_registered(); })) << "a host registered";
    watcher.send("no-host");
    EXPECT_TRUE(spin_until([&] { return !watch.host_registered(); })) << "the host went";
    watcher.send("host");
    EXPECT_TRUE(spin_until([&] { return watch.host_registered(); }));
  }
  EXPECT_TRUE(spin_until([&] { return !watch.host_registered(); })) << "the watcher left the bus";

  StandInWatcher again(true);
  EXPECT_TRUE(spin_until([&] { return watch.host_registered(); })) << "a new watcher with a host";
  // The initial false, then true, false and true from the three commands, false when the first
  // watcher leaves, and true for the one started with --host.
  EXPECT_EQ(changes, (std::vector<bool>{false, true, false, true, false, true}))
      << "the first answer, then each change";
}

}  // namespace
}  // namespace murvex::shell
