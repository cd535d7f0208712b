// The Secret Service store itself, on the session bus that the test run provides.
#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace murvex::shell
