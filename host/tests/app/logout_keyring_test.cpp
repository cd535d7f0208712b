// Logout against the real Secret Service, on a bus and keyring of the test's own (a death test's
// child process), since these tests stop the keyring or race on its item.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>

#include "app/logout.hpp"
#include "auth/commands.hpp"
#include "shell/linux/secret_service_store.hpp"
#include "support/fake_app.hpp"
#include "support/private_keyring.hpp"

namespace murvex::app {
namespace {

// The application handle with the platform's store, its deletion bound shortened for the test.
struct SecretServiceApp : testing::FakeApp {
  explicit SecretServiceApp(std::chrono::milliseconds deletion_bound)
      : store(shell::make_secret_service_store(deletion_bound)) {}
  shell::CredentialStore& credentials() override { return *store; }
  std::unique_ptr<shell::CredentialStore> store;
};

bool store_key(SecretServiceApp& app, auth::Session& session, const std::string& key) {
  session.set(key);
  return app.store->write(auth::kKeychainService, auth::kKeychainAccount, key).has_value();
}

bool key_stored(SecretServiceApp& app) {
  auto read = app.store->read(auth::kKeychainService, auth::kKeychainAccount);
  return !read || read->has_value();
}

// With the keyring's daemon stopped, logout answers "退出登录失败：…" once the deletion's bound has
// passed and the account stays signed in; once the keyring answers again, the next logout succeeds.
// Answers 0 when so; otherwise a message.
int stalled_keyring_scenario() {
  testing::PrivateKeyring keyring;
  if (!keyring.up()) return 12;
  SecretServiceApp app(std::chrono::milliseconds(1000));
  auth::Session session;
  if (!store_key(app, session, "sk-1")) return 13;
  keyring.stop();
  auto r = logout(app, session);
  keyring.resume();
  if (r.has_value() || r.error() != "退出登录失败：钥匙串在 1 秒内没有响应") {
    std::fprintf(stderr, "with the keyring stopped: %s\n", r ? "null" : r.error().c_str());
    return 1;
  }
  if (!*auth::has_session(session)) return 2;
  auto again = logout(app, session);
  if (!again || !again->is_null()) {
    std::fprintf(stderr, "with the keyring back: %s\n", again ? again->dump().c_str() : again.error().c_str());
    return 3;
  }
  return *auth::has_session(session) || key_stored(app) ? 4 : 0;
}

TEST(LogoutSecretServiceDeathTest, AKeyringThatStopsAnsweringFailsTheLogoutInTimeAndNothingSticks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(stalled_keyring_scenario()), ::testing::ExitedWithCode(0), "");
}

// Two logouts at once, round after round: each answers null, and the key is gone.
int two_logouts_at_once_scenario() {
  testing::PrivateKeyring keyring;
  if (!keyring.up()) return 12;
  SecretServiceApp app(shell::kKeychainDeletionBound);
  auth::Session session;
  for (int round = 0; round < 20; ++round) {
    if (!store_key(app, session, "sk-" + std::to_string(round))) return 13;
    auto first = std::async(std::launch::async, [&] { return logout(app, session); });
    auto second = std::async(std::launch::async, [&] { return logout(app, session); });
    for (auto* answer : {&first, &second}) {
      auto r = answer->get();
      if (!r || !r->is_null()) {
        std::fprintf(stderr, "round %d: %s\n", round, r ? r->dump().c_str() : r.error().c_str());
        return 1;
      }
    }
    if (*auth::has_session(session) || key_stored(app)) return 2;
  }
  return 0;
}

TEST(LogoutSecretServiceDeathTest, TwoLogoutsAtOnceBothAnswerSignedOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(two_logouts_at_once_scenario()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace murvex::app
