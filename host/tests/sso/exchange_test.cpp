// The code exchange: every kind of reply, what is stored, what the page hears and what is logged.
#include "sso/exchange.hpp"

#include <gtest/gtest.h>

#include "app/states.hpp"
#include "auth/fake_service.hpp"
#include "auth/session.hpp"
#include "sso/sso_helpers.hpp"

namespace murvex::sso {
namespace {

using testing::FakeApp;
using testing::FakeService;
// The keychain service and account pair under which the exchange stores the key; the tests index
// the fake store's items with it.
const std::pair<std::string, std::string> kItem{auth::kKeychainService, auth::kKeychainAccount};

// Each test sets how the fake service answers the exchange, builds a new application and runs one
// exchange against it, then checks what was emitted, stored and logged.
class Exchange : public testing::WithFakeService {
 protected:
  struct Run {
    std::vector<testing::EmittedEvent> events;
    std::string log;
  };
  // Runs one exchange on a fresh application whose session holds `before`.
  Run run(FakeApp& app, const std::string& api_base) {
    // Built before the exchange so that it records every line the exchange logs.
    testing::LogCapture log;
    // The code and verifier are fixed so that ReplyTable can compare each request body as exact
    // JSON text.
    exchange_secret_key({&app, api_base, "the-code", "the-verifier"});
    return {app.events(), log.text()};
  }
  static std::unique_ptr<FakeApp> make_app() {
    // Registers the sign-in states that the assertions read afterwards, such as the session and
    // the last active window.
    auto app = std::make_unique<FakeApp>();
    testing::manage_sign_in_states(*app);
    return app;
  }
};

TEST_F(Exchange, ReplyTable) {
  struct Case {
    const char* name;
    // The control object given to the fake service: "code" has it build a JSON reply from the
    // fields, and "raw" sends the body as given.
    Json mode;
    std::string event;     // "session-restored" or the "sso-error" code
    std::string log_line;  // expected in the log
  };
  const std::string ok_key = "sk-from-exchange";
  // Only an integer code 10000 with a non-empty string in data succeeds; "10000.0" in the reply
  // text and "10000" as a string both fail like an unknown code.
  const Case cases[] = {
      {"10000 with data",
       {{"mode", "code"}, {"code", 10000}, {"data", ok_key}},
       "session-restored",
       "[sso] 换 SecretKey 成功，切到控制台"},
      {"10000 without data",
       {{"mode", "code"}, {"code", 10000}},
       "failed",
       "[sso] 换 SecretKey 失败：兑换失败：响应缺少密钥"},
      {"10000 empty data", {{"mode", "code"}, {"code", 10000}, {"data", ""}}, "failed", "兑换失败：响应缺少密钥"},
      {"10000 number data", {{"mode", "code"}, {"code", 10000}, {"data", 12}}, "failed", "兑换失败：响应缺少密钥"},
      {"20009",
       {{"mode", "code"}, {"code", 20009}, {"msg", "slow down"}},
       "rate_limited",
       "[sso] 换 SecretKey 被限频（20009）"},
      {"20009 as HTTP 429", {{"mode", "code"}, {"code", 20009}, {"status", 429}}, "rate_limited", "被限频（20009）"},
      {"20012 as HTTP 500",
       {{"mode", "code"}, {"code", 20012}, {"status", 500}},
       "banned",
       "[sso] 换 SecretKey 遇账号封禁/注销（20012）"},
      {"other code with msg",
       {{"mode", "code"}, {"code", 20001}, {"msg", "授权码已过期"}},
       "failed",
       "[sso] 换 SecretKey 失败：授权码已过期"},
      {"other code, empty msg",
       {{"mode", "code"}, {"code", 20001}, {"msg", ""}},
       "failed",
       "[sso] 换 SecretKey 失败：\n"},
      {"other code without msg", {{"mode", "code"}, {"code", 30001}}, "failed", "[sso] 换 SecretKey 失败：兑换失败\n"},
      {"10000.0",
       {{"mode", "code"}, {"code", 10000}, {"codeText", "\"code\":10000.0"}, {"data", ok_key}},
       "failed",
       "[sso] 换 SecretKey 失败：兑换失败\n"},
      {"\"10000\"",
       {{"mode", "code"}, {"code", "10000"}, {"data", ok_key}},
       "failed",
       "[sso] 换 SecretKey 失败：兑换失败\n"},
      {"HTML",
       {{"mode", "raw"}, {"status", 502}, {"body", "<html><body>Bad Gateway</body></html>"}},
       "failed",
       "[sso] 换 SecretKey 失败：解析响应失败："},
      {"empty body", {{"mode", "raw"}, {"body", ""}}, "failed", "解析响应失败："},
  };
  // The service records every exchange across the iterations; the checks after the loop rely on
  // that record.
  for (const auto& c : cases) {
    service->control("account", {{"exchange", c.mode}});
    auto app = make_app();
    auto result = run(*app, service->base());
    // Success and failure both end in exactly one event, broadcast to every window.
    ASSERT_EQ(result.events.size(), 1u) << c.name;
    const auto& e = result.events[0];
    EXPECT_EQ(e.target, "*") << c.name;
    if (c.event == "session-restored") {
      EXPECT_EQ(e.event, "session-restored") << c.name;
      EXPECT_TRUE(e.payload.is_null());
      // On success the key is written to the keychain item and the session, and the console
      // becomes the active, visible window.
      EXPECT_EQ(app->credentials_fake.items[kItem], ok_key);
      EXPECT_EQ(app->states.get<auth::Session>().get(), ok_key);
      EXPECT_EQ(app->states.get<app::LastActive>().get(), "console");
      EXPECT_TRUE(app->window("console").visible);
    } else {
      EXPECT_EQ(e.event, "sso-error") << c.name;
      // Compared as dumped text, so the payload must hold the code field and nothing more.
      EXPECT_EQ(e.payload.dump(), Json({{"code", c.event}}).dump()) << c.name;
      // A failed exchange stores nothing and leaves the application on the login window.
      EXPECT_TRUE(app->credentials_fake.items.empty()) << c.name;
      EXPECT_FALSE(app->states.get<auth::Session>().get().has_value()) << c.name;
      EXPECT_EQ(app->states.get<app::LastActive>().get(), "login") << c.name;
      EXPECT_FALSE(app->window("console").visible) << c.name;
    }
    EXPECT_NE(result.log.find(c.log_line), std::string::npos) << c.name << "\n" << result.log;
    // Every line must carry the sso target prefix as well as the expected message.
    EXPECT_NE(result.log.find("[murvex_client_v2_lib::sso]"), std::string::npos) << c.name;
  }
  // Every request was a compact JSON POST of the code and the verifier, without Authorization.
  auto seen = service->control("account", {{"exchanges", true}})["exchanges"];
  // One recorded request per case shows that each case, including every failing one, sent its
  // request.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (auto& s : seen) {
    EXPECT_EQ(s["body"], R"({"code":"the-code","code_verifier":"the-verifier"})");
    EXPECT_EQ(s["contentType"], "application/json");
    EXPECT_TRUE(s["authorization"].is_null());
  }
}

// The body ends inside the data string, so parsing fails; the log must report the parse failure
// without quoting any of the body.
TEST_F(Exchange, ATruncatedReplyNeverPutsTheKeyInTheLog) {
  service->control("account", {{"exchange",
                                {{"mode", "raw"},
                                 {"contentType", "application/json"},
                                 {"body", R"({"code":10000,"msg":"ok","data":"sk-LEAKED-IF-LOGGED-7f3a)"}}}});
  auto app = make_app();
  auto result = run(*app, service->base());
  EXPECT_NE(result.log.find("解析响应失败："), std::string::npos) << result.log;
  EXPECT_EQ(result.log.find("sk-LEAKED"), std::string::npos) << result.log;
  EXPECT_EQ(testing::events_named(*app, "sso-error").at(0).payload["code"], "failed");
}

TEST_F(Exchange, AReplyNestedTooDeeplyIsRefusedUnread) {
  // 60000 nested arrays placed after a valid code and key; the exchange must fail with the
  // nesting-depth message and store nothing.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  service->control("account", {{"exchange",
                                {{"mode", "raw"},
                                 {"contentType", "application/json"},
                                 {"body", R"({"code":10000,"data":"sk-deep","extra":)" + deep + "}"}}}});
  auto app = make_app();
  auto result = run(*app, service->base());
  // Only the first 400 characters are printed on failure, because the log may be very long.
  EXPECT_NE(result.log.find("解析响应失败：JSON 嵌套过深"), std::string::npos) << result.log.substr(0, 400);
  EXPECT_EQ(testing::events_named(*app, "sso-error").at(0).payload["code"], "failed");
  EXPECT_TRUE(app->credentials_fake.items.empty());
}

// A failed keychain write also clears the old key from both the session and the store, so the user
// ends up signed out rather than keeping "sk-old".
TEST_F(Exchange, KeychainWriteFailureLeavesTheUserSignedOut) {
  service->control("account", {{"exchange", {{"mode", "code"}, {"code", 10000}, {"data", "sk-new"}}}});
  auto app = make_app();
  app->states.get<auth::Session>().set("sk-old");
  app->credentials_fake.items[kItem] = "sk-old";
  app->credentials_fake.write_error = "the collection is locked";
  auto result = run(*app, service->base());
  EXPECT_EQ(testing::events_named(*app, "sso-error").at(0).payload["code"], "failed");
  EXPECT_TRUE(testing::events_named(*app, "session-restored").empty());
  EXPECT_FALSE(app->states.get<auth::Session>().get().has_value());
  EXPECT_TRUE(app->credentials_fake.items.empty());
  EXPECT_NE(result.log.find("[sso] 换 SecretKey 失败：保存凭证失败：the collection is locked"), std::string::npos)
      << result.log;
  // The new key must not appear in the failure message.
  EXPECT_EQ(result.log.find("sk-new"), std::string::npos);
}

// A success over an existing key overwrites both the store item and the session.
TEST_F(Exchange, ASecondSignInReplacesTheKey) {
  service->control("account", {{"exchange", {{"mode", "code"}, {"code", 10000}, {"data", "sk-second"}}}});
  auto app = make_app();
  app->states.get<auth::Session>().set("sk-first");
  app->credentials_fake.items[kItem] = "sk-first";
  run(*app, service->base());
  EXPECT_EQ(app->credentials_fake.items[kItem], "sk-second");
  EXPECT_EQ(app->states.get<auth::Session>().get(), "sk-second");
}

TEST_F(Exchange, ApiBaseOutsideTheAllowListSendsNothing) {
  auto app = make_app();
  // The service is listening on this port, but the http scheme is refused before any request is
  // made.
  auto result = run(*app, "http://api.murvex.localhost:" + std::to_string(service->port()));
  EXPECT_EQ(testing::events_named(*app, "sso-error").at(0).payload["code"], "failed");
  EXPECT_NE(result.log.find(
                "[sso] 换 SecretKey 失败：出口被拒：仅允许 https 发往 Murvex 域名（http://api.murvex.localhost）"),
            std::string::npos)
      << result.log;
  // An empty request record shows that nothing reached the service.
  EXPECT_TRUE(service->requests().empty());
}

TEST_F(Exchange, UnreachableServiceIsASendFailure) {
  auto app = make_app();
  // A port where no service is expected to answer, so the request itself fails, unlike a reply
  // that cannot be parsed.
  auto result = run(*app, "https://api.murvex.localhost:9");
  EXPECT_NE(result.log.find("[sso] 换 SecretKey 失败：兑换请求失败："), std::string::npos) << result.log;
}

}  // namespace
}  // namespace murvex::sso
