// The Secret Service store itself, on the session bus that the test run provides.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "shell/linux/secret_service_errors.hpp"
#include "shell/plugins.hpp"

namespace murvex::shell {
namespace {

const std::string kService = "com.murvex.client.test";

TEST(SecretServiceStore, WriteReadReplaceRemove) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (run under scripts/with-desktop.sh)";
  auto store = make_credential_store();
  const std::string account = "account-" + std::to_string(::getpid());
  (void)store->remove(kService, account);

  auto none = store->read(kService, account);
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_EQ(*none, std::nullopt);

  ASSERT_TRUE(store->write(kService, account, "sk-一").has_value());
  EXPECT_EQ(*store->read(kService, account), "sk-一");
  ASSERT_TRUE(store->write(kService, account, "sk-two").has_value());
  EXPECT_EQ(*store->read(kService, account), "sk-two") << "a second write replaces the item";
  EXPECT_EQ(*store->read(kService, account + "-other"), std::nullopt) << "items are told apart by account";

  EXPECT_EQ(*store->remove(kService, account), true);
  EXPECT_EQ(*store->remove(kService, account), false);
  EXPECT_EQ(*store->read(kService, account), std::nullopt);
}

// Without a Secret Service, reading and deleting find nothing and writing fails; nothing is kept
// anywhere else. Runs in a fresh child process, whose libraries have not met a bus yet.
TEST(SecretServiceStoreDeathTest, NoServiceMeansNoItemAndFailedWrites) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/murvex-bus", 1);
        ::unsetenv("DISPLAY");
        auto store = make_credential_store();
        auto read = store->read(kService, "x");
        auto removed = store->remove(kService, "x");
        auto written = store->write(kService, "x", "sk");
        bool ok = read.has_value() && !read->has_value() && removed.has_value() && !*removed && !written.has_value() &&
                  !written.error().empty();
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Only a bus or a service that is not there means that nothing is stored. A service that is there
// but does not answer in time (seen with a stopped keyring daemon) may hold the key: reporting no
// item would let a sign-out pass while the key stays stored for the next start.
TEST(SecretServiceStore, OnlyAMissingBusOrServiceCountsAsNoItem) {
  struct Case {
    GQuark domain;
    int code;
    bool unavailable;
  };
  const Case cases[] = {
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, true},  // no socket at the bus address
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true},
      {G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT, true},  // no way to start a bus
      {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, true},
      {G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, true},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, false},
      {G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, false},
      {G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT, false},
      {G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, false},
      {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, false},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, false},
  };
  for (const auto& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "x");
    EXPECT_EQ(secret_service_unavailable(error), c.unavailable) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
}

// The output of a shell command, or nothing when it failed.
std::optional<std::string> run(const std::string& command) {
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  return ::pclose(p) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// Stores an item, locks its collection over D-Bus (the Secret Service's Lock method), then deletes.
// Runs on a bus and keyring of its own, since locking the shared one would disturb other tests.
// Answers 0 when the deletion fails and the item is still stored; otherwise a message.
int locked_collection_scenario() {
  char home_template[] = "/tmp/murvex-locked-keyring.XXXXXX";
  if (!::mkdtemp(home_template)) return 10;
  const std::string home = home_template;
  std::filesystem::create_directories(home + "/.local/share/keyrings");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::unsetenv("DISPLAY");  // nothing may prompt

  auto bus = run("dbus-daemon --session --fork --print-address=1 --print-pid=1");
  if (!bus) return 11;
  std::istringstream lines(*bus);
  std::string address, bus_pid;
  std::getline(lines, address);
  std::getline(lines, bus_pid);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  auto keyring_pid =
      run("printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets "
          ">/dev/null 2>&1 & echo $!");
  auto cleanup = [&] {
    if (keyring_pid) (void)run("kill " + *keyring_pid);
    (void)run("kill " + bus_pid);
    std::filesystem::remove_all(home);
  };
  const std::string owner_check =
      "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
      "--method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets";
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    auto answer = run(owner_check);
    up = answer && answer->find("true") != std::string::npos;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  int outcome = 0;
  auto store = make_credential_store();
  if (!up) {
    outcome = 12;
  } else if (!store->write(kService, "locked", "sk-locked")) {
    outcome = 13;
  } else if (!run("gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
                  "--method org.freedesktop.Secret.Service.Lock \"['/org/freedesktop/secrets/collection/login']\"")) {
    outcome = 14;
  } else {
    auto removed = store->remove(kService, "locked");
    // The item is still there, in the locked list of a search.
    auto found =
        run("gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
            "--method org.freedesktop.Secret.Service.SearchItems \"{'service': '" +
            std::string(kService) + "', 'account': 'locked'}\"");
    if (removed.has_value()) {
      std::fprintf(stderr, "a locked item was reported as %s\n", *removed ? "deleted" : "absent");
      outcome = 1;
    } else if (!found || found->find("objectpath '/org/freedesktop/secrets/collection/login/") == std::string::npos) {
      std::fprintf(stderr, "the item is gone: %s\n", found ? found->c_str() : "search failed");
      outcome = 2;
    }
  }
  cleanup();
  return outcome;
}

TEST(SecretServiceStoreDeathTest, ALockedItemIsAFailedDeletionNeverNoItem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(locked_collection_scenario()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace murvex::shell
