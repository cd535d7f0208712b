// has_session, storing a key and the start-up read, on a recording credential store.
#include <gtest/gtest.h>

#include "auth/commands.hpp"
#include "auth/secret_key_store.hpp"
#include "support/fake_app.hpp"

namespace murvex::auth {
namespace {

using testing::FakeApp;
// The one credential store item these functions use; the tests read and seed the fake store's
// items map by this pair.
const std::pair<std::string, std::string> kItem{kKeychainService, kKeychainAccount};

// has_session returns a wrapper that is dereferenced here, so it holds a value for an unset key,
// an empty key and a real one.
TEST(Session, HasSessionOnlyForANonEmptyKey) {
  Session session;
  EXPECT_EQ(*has_session(session), false);
  session.set("");
  EXPECT_EQ(*has_session(session), false);
  session.set("sk-1");
  EXPECT_EQ(*has_session(session), true);
}

// Only a non-empty item gives the key back. A missing item, an empty one and a read error all read
// as signed out.
TEST(Session, StartUpReadTreatsEveryProblemAsSignedOut) {
  FakeApp app;
  auto& store = app.credentials_fake;
  EXPECT_EQ(read_stored_secret_key(store), std::nullopt);
  store.items[kItem] = "";
  EXPECT_EQ(read_stored_secret_key(store), std::nullopt);
  EXPECT_EQ(store.items.count(kItem), 1u) << "an empty item is left alone";
  store.items[kItem] = "sk-9";
  EXPECT_EQ(read_stored_secret_key(store), "sk-9");
  // The error is set while a good key is stored, so this nullopt comes from the failed read and
  // not from a missing item.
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

  // After a good first write, a failed write clears the session and deletes the old item, so no
  // stale key stays in either place. The error text is the store's message behind a fixed prefix.
  store.write_error = "no default collection";
  auto r = store_secret_key(store, session, "sk-newer");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "保存凭证失败：no default collection");
  EXPECT_EQ(session.get(), std::nullopt);
  EXPECT_EQ(store.items.count(kItem), 0u) << "the old item is deleted too";
}

}  // namespace
}  // namespace murvex::auth
