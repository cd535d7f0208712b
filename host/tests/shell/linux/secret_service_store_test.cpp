// The Secret Service store itself, on the session bus that the test run provides.
#include "shell/linux/secret_service_store.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "shell/linux/secret_service_errors.hpp"
#include "support/private_keyring.hpp"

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

// Stores an item, locks its collection over D-Bus (the Secret Service's Lock method), then deletes.
// Runs on a bus and keyring of its own, since locking the shared one would disturb other tests.
// Answers 0 when the deletion fails and the item is still stored; otherwise a message.
int locked_collection_scenario() {
  testing::PrivateKeyring keyring;
  if (!keyring.up()) return 12;
  auto store = make_credential_store();
  if (!store->write(kService, "locked", "sk-locked")) return 13;
  if (!testing::run_command(
          "gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
          "--method org.freedesktop.Secret.Service.Lock \"['/org/freedesktop/secrets/collection/login']\""))
    return 14;
  auto removed = store->remove(kService, "locked");
  // The item is still there, in the locked list of a search.
  auto found = testing::run_command(
      "gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
      "--method org.freedesktop.Secret.Service.SearchItems \"{'service': '" +
      std::string(kService) + "', 'account': 'locked'}\"");
  if (removed.has_value()) {
    std::fprintf(stderr, "a locked item was reported as %s\n", *removed ? "deleted" : "absent");
    return 1;
  }
  if (!found || found->find("objectpath '/org/freedesktop/secrets/collection/login/") == std::string::npos) {
    std::fprintf(stderr, "the item is gone: %s\n", found ? found->c_str() : "search failed");
    return 2;
  }
  return 0;
}

TEST(SecretServiceStoreDeathTest, ALockedItemIsAFailedDeletionNeverNoItem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(locked_collection_scenario()), ::testing::ExitedWithCode(0), "");
}

// A keyring whose daemon has stopped answering: the deletion fails once its bound has passed, saying
// so, rather than after the bus's 25 seconds for each call; once the keyring answers again the next
// deletion goes through, nothing having been left stuck. Answers 0 when so; otherwise a message.
int stalled_keyring_scenario() {
  testing::PrivateKeyring keyring;
  if (!keyring.up()) return 12;
  auto store = make_secret_service_store(std::chrono::milliseconds(1000));
  if (!store->write(kService, "stalled", "sk-stalled")) return 13;
  keyring.stop();
  auto removed = store->remove(kService, "stalled");
  keyring.resume();
  if (removed.has_value()) {
    std::fprintf(stderr, "a keyring that did not answer reported the item %s\n", *removed ? "deleted" : "absent");
    return 1;
  }
  if (removed.error() != "钥匙串在 1 秒内没有响应") {
    std::fprintf(stderr, "failed with: %s\n", removed.error().c_str());
    return 2;
  }
  auto again = store->remove(kService, "stalled");
  if (!again || !*again) {
    std::fprintf(stderr, "after the keyring came back: %s\n", again ? "no item" : again.error().c_str());
    return 3;
  }
  auto read = store->read(kService, "stalled");
  return read && !read->has_value() ? 0 : 4;
}

TEST(SecretServiceStoreDeathTest, ADeletionTheKeyringDoesNotAnswerFailsAtItsBound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(stalled_keyring_scenario()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace murvex::shell
