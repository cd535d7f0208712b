// has_session, logout, storing a key and the start-up read, on a recording credential store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "auth/commands.hpp"
#include "auth/secret_key_store.hpp"
#include "support/fake_app.hpp"

namespace murvex::auth {
namespace {

using testing::FakeApp;
const std::pair<std::string, std::string> kItem{kKeychainService, kKeychainAccount};

TEST(Session, HasSessionOnlyForANonEmptyKey) {
  Session session;
  EXPECT_EQ(*has_session(session), false);
  session.set("");
  EXPECT_EQ(*has_session(session), false);
  session.set("sk-1");
  EXPECT_EQ(*has_session(session), true);
}

TEST(Session, LogoutDeletesTheItemTheKeyAndTheTunnelFiles) {
  FakeApp app;
  Session session;
  session.set("sk-1");
  app.credentials_fake.items[kItem] = "sk-1";
  const auto config_dir = app.root / "data" / "frpc";
  const auto tunnel_logs = app.root / "logs" / "tunnels";
  std::filesystem::create_directories(config_dir);
  std::filesystem::create_directories(tunnel_logs);
  std::ofstream(config_dir / "abc.toml") << "x";
  std::ofstream(tunnel_logs / "abc.log") << "y";
  std::ofstream(app.root / "logs" / "Murvex.log") << "kept";

  auto r = logout(app, session);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->is_null());
  EXPECT_TRUE(app.credentials_fake.items.empty());
  EXPECT_EQ(*has_session(session), false);
  EXPECT_FALSE(std::filesystem::exists(config_dir));
  EXPECT_FALSE(std::filesystem::exists(tunnel_logs));
  EXPECT_TRUE(std::filesystem::exists(app.root / "logs" / "Murvex.log"));

  // With nothing stored, logout succeeds the same way.
  auto again = logout(app, session);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(again->is_null());
}

TEST(Session, RefusedDeletionKeepsTheSession) {
  FakeApp app;
  Session session;
  session.set("sk-1");
  app.credentials_fake.items[kItem] = "sk-1";
  std::filesystem::create_directories(app.root / "data" / "frpc");
  app.credentials_fake.remove_error = "access denied";
  auto r = logout(app, session);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "退出登录失败：access denied");
  EXPECT_EQ(*has_session(session), true);
  EXPECT_TRUE(std::filesystem::exists(app.root / "data" / "frpc")) << "no clean-up after a refused deletion";
}

TEST(Session, StartUpReadTreatsEveryProblemAsSignedOut) {
  FakeApp app;
  auto& store = app.credentials_fake;
  EXPECT_EQ(read_stored_secret_key(store), std::nullopt);
  store.items[kItem] = "";
  EXPECT_EQ(read_stored_secret_key(store), std::nullopt);
  EXPECT_EQ(store.items.count(kItem), 1u) << "an empty item is left alone";
  store.items[kItem] = "sk-9";
  EXPECT_EQ(read_stored_secret_key(store), "sk-9");
  store.read_error = "locked";
  EXPECT_EQ(read_stored_secret_key(store), std::nullopt);
}

TEST(Session, StoringAKeyWritesTheStoreFirstAndAFailedWriteSignsOut) {
  FakeApp app;
  auto& store = app.credentials_fake;
  Session session;
  ASSERT_TRUE(store_secret_key(store, session, "sk-new").has_value());
  EXPECT_EQ(store.items[kItem], "sk-new");
  EXPECT_EQ(session.get(), "sk-new");

  store.write_error = "no default collection";
  auto r = store_secret_key(store, session, "sk-newer");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "保存凭证失败：no default collection");
  EXPECT_EQ(session.get(), std::nullopt);
  EXPECT_EQ(store.items.count(kItem), 0u) << "the old item is deleted too";
}

}  // namespace
}  // namespace murvex::auth
