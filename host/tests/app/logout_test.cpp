// Logout on a recording credential store: the key, the session and the tunnel files.
#include "app/logout.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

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

// A keychain whose deletion waits until the test lets it go, counting the deletions under way.
class HeldDeletion : public shell::CredentialStore {
 public:
  explicit HeldDeletion(shell::CredentialStore& inner) : inner_(inner) {}
  Result<std::optional<std::string>> read(const std::string& s, const std::string& a) override {
    return inner_.read(s, a);
  }
  Result<void> write(const std::string& s, const std::string& a, const std::string& secret) override {
    return inner_.write(s, a, secret);
  }
  Result<bool> remove(const std::string& s, const std::string& a) override {
    std::unique_lock lock(mutex_);
    ++begun_;
    most_at_once_ = std::max(most_at_once_, ++under_way_);
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    --under_way_;
    lock.unlock();
    return inner_.remove(s, a);
  }
  // Whether `n` deletions have begun before the time limit.
  bool wait_begun(int n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return begun_ >= n; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int most_at_once() {
    std::lock_guard lock(mutex_);
    return most_at_once_;
  }

 private:
  shell::CredentialStore& inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int begun_ = 0, under_way_ = 0, most_at_once_ = 0;
  bool released_ = false;
};

// The user's confirmation and the page's session-expired path can ask at the same time: the second
// logout waits for the first instead of deleting beside it, and both answer how the account stands.
TEST(Logout, TwoLogoutsAtOnceRunAsOneAndAnswerAlike) {
  for (const bool deletion_fails : {false, true}) {
    SCOPED_TRACE(deletion_fails ? "the deletion fails" : "the deletion succeeds");
    struct App : FakeApp {
      shell::CredentialStore& credentials() override { return held; }
      HeldDeletion held{credentials_fake};
    } app;
    Session session;
    session.set("sk-1");
    app.credentials_fake.items[kItem] = "sk-1";
    if (deletion_fails) app.credentials_fake.remove_error = "access denied";

    auto first = std::async(std::launch::async, [&] { return logout(app, session); });
    ASSERT_TRUE(app.held.wait_begun(1, std::chrono::seconds(10)));
    auto second = std::async(std::launch::async, [&] { return logout(app, session); });
    // A second deletion beside the first would show up at once; none may.
    (void)app.held.wait_begun(2, std::chrono::milliseconds(500));
    app.held.release();
    const auto a = first.get(), b = second.get();
    EXPECT_EQ(app.held.most_at_once(), 1) << "two deletions ran at once";
    if (deletion_fails) {
      ASSERT_FALSE(a.has_value());
      EXPECT_EQ(a.error(), "退出登录失败：access denied");
      EXPECT_EQ(b, a);
      EXPECT_EQ(*has_session(session), true);
    } else {
      EXPECT_EQ(a, Result<Json>(Json(nullptr)));
      EXPECT_EQ(b, a);
      EXPECT_EQ(*has_session(session), false);
    }
    // Whatever the first answered, a later logout runs afresh.
    app.credentials_fake.remove_error.reset();
    EXPECT_EQ(logout(app, session), Result<Json>(Json(nullptr)));
    EXPECT_EQ(*has_session(session), false);
  }
}

}  // namespace
}  // namespace murvex::app
