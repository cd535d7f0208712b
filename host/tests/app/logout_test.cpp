// Logout on a recording credential store: the key, the session and the tunnel files.
#include "app/logout.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "auth/commands.hpp"
#include "support/fake_app.hpp"

namespace murvex::app {
namespace {

using auth::has_session;
using auth::Session;
using testing::FakeApp;
const std::pair<std::string, std::string> kItem{auth::kKeychainService, auth::kKeychainAccount};

TEST(Logout, DeletesTheItemTheKeyAndTheTunnelFiles) {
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

TEST(Logout, RefusedDeletionKeepsTheSession) {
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

}  // namespace
}  // namespace murvex::app
