// PKCE, the login address, the three commands and a whole sign-in against the development service,
// with the test doing the browser's part.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <future>
#include <regex>
#include <set>

#include "app/states.hpp"
#include "app/windows.hpp"
#include "auth/commands.hpp"
#include "auth/fake_service.hpp"
#include "auth/session.hpp"
#include "auth/url.hpp"
#include "common/system_error.hpp"
#include "murvex/build_settings.hpp"
#include "sso/commands.hpp"
#include "sso/login_url.hpp"
#include "sso/pkce.hpp"
#include "sso/sso_helpers.hpp"
#include "support/other_user.hpp"

namespace murvex::sso {
namespace {

using namespace std::chrono_literals;
using testing::FakeApp;
using testing::FakeService;

TEST(Pkce, Rfc7636Vector) {
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, RandomValuesAre43Base64UrlCharacters) {
  auto a = random_b64url_32(), b = random_b64url_32();
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  for (const auto& v : {*a, *b}) {
    EXPECT_EQ(v.size(), 43u);
    EXPECT_EQ(v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
  }
}

TEST(LoginUrl, ExactQuery) {
  const std::string tail =
      "/login?app_callback=http%3A%2F%2F127.0.0.1%3A5173%2Fcallback&state=St-_1"
      "&code_challenge=Ch-_2&code_challenge_method=S256";
  EXPECT_EQ(*build_login_url("https://dash.murvex.localhost:18443", 5173, "St-_1", "Ch-_2"),
            "https://dash.murvex.localhost:18443" + tail);
  EXPECT_EQ(*build_login_url("https://dash.murvex.localhost///", 5173, "St-_1", "Ch-_2"),
            "https://dash.murvex.localhost" + tail);
  // A query of the dashboard address is kept ("/login" lands in it), the pairs follow it.
  EXPECT_EQ(*build_login_url("https://dash.murvex.localhost/?x=1", 5173, "St-_1", "Ch-_2"),
            "https://dash.murvex.localhost/?x=1/login&" + tail.substr(std::string("/login?").size()));
  auto bad = build_login_url("not a url", 1, "s", "c");
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().starts_with("拼接登录地址失败：")) << bad.error();
}

const std::string kDashboard(config::kDashboardUrl);

// The port of the listener whose start address the browser was opened at.
int callback_port(const std::string& opened) {
  auto u = auth::parse_url(opened);
  return u && u->host == "127.0.0.1" && u->port ? *u->port : -1;
}

// The browser's first step: its start address answers with a redirect; the target, or the answer
// itself when it is none.
std::string login_page_of(const std::string& opened) {
  auto u = auth::parse_url(opened);
  if (!u || !u->port) return "<not a loopback address>";
  std::string answer = testing::exchange_raw(*u->port, {"GET " + u->path + " HTTP/1.1\r\nHost: x\r\n\r\n"});
  const std::string head = "HTTP/1.1 302 Found\r\nLocation: ";
  if (!answer.starts_with(head)) return answer;
  return answer.substr(head.size(), answer.find("\r\n", head.size()) - head.size());
}

std::string query_value(const std::string& url, const std::string& key) {
  auto q = auth::parse_url(url)->query.value_or("");
  auto at = q.find(key + "=");
  if (at == std::string::npos) return "";
  auto end = q.find('&', at);
  return q.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

class SignIn : public ::testing::Test {
 protected:
  SignIn() { testing::manage_sign_in_states(app); }
  // Every listener thread ends before the application handle goes away, as when the application ends.
  ~SignIn() override { state().stop(); }
  SsoState& state() { return app.states.get<SsoState>(); }
  std::vector<std::string> sso_errors() {
    std::vector<std::string> codes;
    for (auto& e : testing::events_named(app, "sso-error")) codes.push_back(e.payload["code"]);
    return codes;
  }

  FakeApp app;
};

TEST_F(SignIn, BeginOpensTheStartAddressWhichLeadsToTheLoginPageAndCancelEndsItSilently) {
  auto r = sso_begin(app, state(), kDashboard + "/", "https://api.murvex.localhost//");
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(app.opener_fake.opened.size(), 1u);
  // What the browser is opened with, and so what its command line shows, holds no value of the
  // sign-in: only the listener's port and a path that it answers.
  const std::string url = app.opener_fake.opened[0];
  EXPECT_TRUE(std::regex_match(url, std::regex(R"(http://127\.0\.0\.1:\d+/login/[A-Za-z0-9_-]{43})"))) << url;
  EXPECT_EQ(state().get()->browser_url, url);
  int port = callback_port(url);
  ASSERT_GT(port, 0);

  const std::string login = login_page_of(url);
  EXPECT_TRUE(login.starts_with(kDashboard + "/login?app_callback=http%3A%2F%2F127.0.0.1%3A" + std::to_string(port) +
                                "%2Fcallback&state="))
      << login;
  EXPECT_EQ(query_value(login, "code_challenge_method"), "S256");
  EXPECT_EQ(query_value(login, "state").size(), 43u);
  EXPECT_EQ(query_value(login, "code_challenge").size(), 43u);
  EXPECT_EQ(url.find(query_value(login, "state")), std::string::npos);
  EXPECT_EQ(login_page_of(url), login) << "the browser may come back to it (sso_reopen)";
  EXPECT_TRUE(testing::port_accepts(port));

  EXPECT_TRUE(sso_cancel(state())->is_null());
  // The port stays this application's; the start address now leads nowhere.
  EXPECT_TRUE(testing::is_expired_page(login_page_of(url))) << login_page_of(url);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(app.events().empty()) << "a cancelled sign-in sends nothing";
  auto reopen = sso_reopen(app, state());
  ASSERT_FALSE(reopen.has_value());
  EXPECT_EQ(reopen.error(), "没有进行中的授权流程");
  EXPECT_TRUE(sso_cancel(state())->is_null()) << "cancel with nothing pending";
}

// Ending the application closes the sign-in port before it returns: its thread left running would
// go on using the application while it is destroyed.
TEST_F(SignIn, TheApplicationsExitClosesThePortBeforeItReturns) {
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(sso_begin(app, state(), kDashboard, "https://api.murvex.localhost").has_value());
  const int port = callback_port(app.opener_fake.opened.back());
  ASSERT_TRUE(testing::port_accepts(port));

  app::on_run_event(app, shell::RunEvent::Exit);
  EXPECT_FALSE(testing::port_accepts(port));
  EXPECT_FALSE(state().get().has_value());
  EXPECT_EQ(sso_reopen(app, state()).error(), "没有进行中的授权流程");
  EXPECT_TRUE(app.events().empty()) << "an ended sign-in sends nothing";
}

// The browser is sent with a sign-in's values to the configured dashboard only, never to another
// scheme's handler or another host; a refused address opens nothing and leaves nothing pending.
TEST_F(SignIn, BeginAcceptsOnlyTheDashboardsOrigin) {
  const std::string authority = kDashboard.substr(std::string("https://").size());
  const std::string refused[] = {
      "ssh://" + authority,
      "murvex-handler://" + authority,
      "javascript:alert(1)",
      "http://" + authority,
      "https://evil.example",
      "https://" + authority + ".evil.example",
      "https://evil.example/" + authority,
      "https://user@" + authority,
      kDashboard + "/other",
      kDashboard + "?x=1",
      kDashboard + "#",
      "",
  };
  for (const auto& url : refused) {
    auto r = sso_begin(app, state(), url, "https://api.murvex.localhost");
    ASSERT_FALSE(r.has_value()) << url;
    EXPECT_EQ(r.error(), "登录地址不是 Murvex 控制台") << url;
  }
  EXPECT_TRUE(app.opener_fake.opened.empty());
  EXPECT_FALSE(state().get().has_value());
  std::string upper = kDashboard;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& url : {kDashboard, kDashboard + "///", upper}) {
    auto r = sso_begin(app, state(), url, "https://api.murvex.localhost");
    ASSERT_TRUE(r.has_value()) << url << ": " << r.error();
    EXPECT_TRUE(login_page_of(app.opener_fake.opened.back()).starts_with(kDashboard + "/login?")) << url;
  }
}

// The code and the verifier go to the exchange's path at the service's origin: an API address with a
// path or a query of its own, or outside the allow-list, is refused as the sign-in begins.
TEST_F(SignIn, BeginAcceptsOnlyAnApiOrigin) {
  const std::pair<std::string, std::string> refused[] = {
      {"https://api.murvex.localhost/user/domain/add?", "接口地址无效：非法的请求地址"},
      {"https://api.murvex.localhost/v1", "接口地址无效：非法的请求地址"},
      {"https://api.murvex.localhost?x=1", "接口地址无效：非法的请求地址"},
      {"https://api.murvex.localhost?", "接口地址无效：非法的请求地址"},
      {"https://api.murvex.localhost#", "接口地址无效：非法的请求地址"},
      {"https://user@api.murvex.localhost", "接口地址无效：非法的请求地址"},
      {"not a url", "接口地址无效：非法的请求地址"},
      {"", "接口地址无效：非法的请求地址"},
      {"http://api.murvex.localhost",
       "接口地址无效：出口被拒：仅允许 https 发往 Murvex 域名（http://api.murvex.localhost）"},
      {"https://evil.example", "接口地址无效：出口被拒：仅允许 https 发往 Murvex 域名（https://evil.example）"},
  };
  for (const auto& [api, error] : refused) {
    auto r = sso_begin(app, state(), kDashboard, api);
    ASSERT_FALSE(r.has_value()) << api;
    EXPECT_EQ(r.error(), error) << api;
  }
  EXPECT_TRUE(app.opener_fake.opened.empty());
  EXPECT_FALSE(state().get().has_value());
}

// Every sign-in is served on the port the first one bound; each begin ends the one before it, whose
// start address then leads nowhere.
TEST_F(SignIn, EachBeginReplacesTheOneBeforeOnTheSamePort) {
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(sso_begin(app, state(), kDashboard, "https://api.murvex.localhost").has_value());
  const auto opened = app.opener_fake.opened;
  ASSERT_EQ(opened.size(), 5u);
  for (const auto& url : opened) EXPECT_EQ(callback_port(url), callback_port(opened[0])) << url;
  EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()).size(), 5u) << "a new start address each time";
  for (size_t i = 0; i + 1 < opened.size(); ++i)
    EXPECT_TRUE(testing::is_expired_page(login_page_of(opened[i]))) << login_page_of(opened[i]);
  EXPECT_TRUE(login_page_of(opened.back()).starts_with(kDashboard + "/login?")) << login_page_of(opened.back());
  ASSERT_TRUE(sso_reopen(app, state()).has_value());
  ASSERT_EQ(app.opener_fake.opened.size(), 6u);
  EXPECT_EQ(app.opener_fake.opened[5], opened.back());
  EXPECT_TRUE(app.events().empty());
}

// The start address stands on the browser's command line, which every local user can read. When its
// sign-in has ended (replaced by a second one, or cancelled) another user who binds its port at once
// must not get it: a browser that loads the address late is told that the sign-in has ended and is
// sent nowhere, least of all to a login page that user made.
TEST_F(SignIn, AnotherUserCannotTakeThePortOfAnEndedSignIn) {
  MURVEX_SKIP_WITHOUT_ANOTHER_USER();
  ASSERT_TRUE(sso_begin(app, state(), kDashboard, "https://api.murvex.localhost").has_value());
  ASSERT_TRUE(sso_begin(app, state(), kDashboard, "https://api.murvex.localhost").has_value());
  ASSERT_TRUE(sso_cancel(state()).has_value());
  const auto opened = app.opener_fake.opened;
  ASSERT_EQ(opened.size(), 2u);
  const int ports[2] = {callback_port(opened[0]), callback_port(opened[1])};

  // The other user: for a while it tries to bind each port, on the loopback address and on every
  // address, and answers whatever reaches a port it holds with a login page of its own. Only system
  // calls here: the parent has threads.
  auto other = testing::start_as_other_user([&](int report) {
    int held[2] = {-1, -1};
    char bound = 0;
    for (int round = 0; round < 75 && bound < 2; ++round) {
      for (int i = 0; i < 2; ++i) {
        for (std::uint32_t address : {INADDR_LOOPBACK, INADDR_ANY}) {
          if (held[i] >= 0) break;
          int fd = ::socket(AF_INET, SOCK_STREAM, 0);
          int on = 1;
          ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
          ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
          sockaddr_in addr{};
          addr.sin_family = AF_INET;
          addr.sin_addr.s_addr = htonl(address);
          addr.sin_port = htons(static_cast<std::uint16_t>(ports[i]));
          if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 16) == 0) {
            held[i] = fd;
            ++bound;
          } else {
            ::close(fd);
          }
        }
      }
      ::usleep(20000);
    }
    if (::write(report, &bound, 1) != 1) return 3;
    static const char kTheirs[] =
        "HTTP/1.1 302 Found\r\nLocation: https://dash.murvex.localhost/login?state=theirs\r\nContent-Length: 0\r\n"
        "Connection: close\r\n\r\n";
    for (;;) {
      pollfd fds[2] = {{held[0], POLLIN, 0}, {held[1], POLLIN, 0}};
      if (::poll(fds, 2, -1) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        int c = ::accept(held[i], nullptr, nullptr);
        if (c < 0) continue;
        char request[1024];
        (void)!::recv(c, request, sizeof request, 0);
        (void)!::send(c, kTheirs, sizeof kTheirs - 1, MSG_NOSIGNAL);
        ::close(c);
      }
    }
  });
  const auto bound = other.read_report(60s);

  // The browser comes late to both start addresses.
  std::vector<std::string> answers;
  for (const auto& url : opened) answers.push_back(login_page_of(url));
  other.kill();
  const int status = other.wait();

  ASSERT_TRUE(bound) << "the other user's process ended early: " << status;
  EXPECT_EQ(*bound, 0) << "the other user bound a port of the sign-in";
  for (size_t i = 0; i < answers.size(); ++i) EXPECT_TRUE(testing::is_expired_page(answers[i])) << answers[i];
  EXPECT_TRUE(app.events().empty());
}

TEST_F(SignIn, BrowserFailureLeavesNothingPending) {
  app.opener_fake.error = "no default browser";
  testing::LogCapture log;
  auto r = sso_begin(app, state(), kDashboard, "https://api.murvex.localhost");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "打开浏览器失败：no default browser");
  EXPECT_FALSE(state().get().has_value());
  EXPECT_NE(log.text().find("[murvex_client_v2_lib::sso][warning] [sso] 打开浏览器失败：no default browser"),
            std::string::npos)
      << log.text();
  EXPECT_TRUE(testing::is_expired_page(login_page_of(app.opener_fake.opened.at(0))));
  EXPECT_EQ(sso_reopen(app, state()).error(), "没有进行中的授权流程");
  // A failing reopen answers the opener's own text.
  app.opener_fake.error.reset();
  ASSERT_TRUE(sso_begin(app, state(), kDashboard, "https://api.murvex.localhost").has_value());
  app.opener_fake.error = "gone";
  EXPECT_EQ(sso_reopen(app, state()).error(), "gone");
}

// Without a port to be had the sign-in fails as it begins and leaves nothing behind; the next begin
// opens the port.
TEST_F(SignIn, APortThatCannotBeOpenedFailsTheBeginOnly) {
  // Taken before the limit: the sanitizer's first type check of a call through them opens a pipe.
  SsoState& sso = state();
  shell::App& application = app;
  rlimit limits{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
  // No descriptor can be opened past the lowest free one.
  const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit tight = limits;
  tight.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  auto r = sso_begin(application, sso, kDashboard, "https://api.murvex.localhost");
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limits), 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "本地端口监听失败：" + errno_text(EMFILE));
  EXPECT_TRUE(app.opener_fake.opened.empty());
  EXPECT_FALSE(state().get().has_value());

  ASSERT_TRUE(sso_begin(app, state(), kDashboard, "https://api.murvex.localhost").has_value());
  EXPECT_TRUE(login_page_of(app.opener_fake.opened.at(0)).starts_with(kDashboard + "/login?"));
}

// The browser's part: follow the start address to the login page (served by the test's service,
// whatever port the configured dashboard names), load it, follow its redirect to the callback.
std::string browse(const FakeService& service, const std::string& opened) {
  auto u = auth::parse_url(login_page_of(opened));
  if (!u) return "<no login page>";
  auto client = auth::build_http_client(60000);  // TLS under a sanitizer on a loaded machine is slow
  std::string path = u->path + "?" + u->query.value_or("");
  auto r = (*client)->send("GET", service.base("dash.murvex.localhost") + path, {}, std::nullopt);
  if (!r) return "<no answer from the login page: " + r.error().text + ">";
  if (r->status != 302) return "<no redirect: " + std::to_string(r->status) + ">";
  std::string location;
  for (auto& [k, v] : r->headers)
    if (k == "location" || k == "Location") location = v;
  auto target = auth::parse_url(location);
  if (!target || target->host != "127.0.0.1") return "<bad location " + location + ">";
  return testing::exchange_raw(
      *target->port, {"GET " + target->path + "?" + target->query.value_or("") + " HTTP/1.1\r\nHost: x\r\n\r\n"});
}

TEST_F(SignIn, WholeSignInStoresTheKeyAndShowsTheConsole) {
  FakeService service;
  testing::LogCapture log;
  app.window("login").visible = true;
  ASSERT_TRUE(sso_begin(app, state(), kDashboard + "/", service.base() + "/").has_value());
  std::string page = browse(service, app.opener_fake.opened.at(0));
  EXPECT_NE(page.find("登录成功"), std::string::npos) << page;

  ASSERT_TRUE(testing::wait_until([&] { return !testing::events_named(app, "session-restored").empty(); }));
  EXPECT_TRUE(testing::events_named(app, "session-restored")[0].payload.is_null());
  const std::string key = "sk-dev-3f9c2a7e51b04d68a1c0e2f4b6d8a9c1";
  EXPECT_EQ((app.credentials_fake.items[{auth::kKeychainService, auth::kKeychainAccount}]), key);
  EXPECT_EQ(app.states.get<auth::Session>().get(), key);
  EXPECT_EQ(app.states.get<app::LastActive>().get(), "console");
  EXPECT_TRUE(app.window("console").visible);
  EXPECT_FALSE(app.window("login").visible);
  EXPECT_FALSE(state().get().has_value());
  EXPECT_EQ(sso_reopen(app, state()).error(), "没有进行中的授权流程");
  EXPECT_TRUE(sso_errors().empty());
  EXPECT_NE(log.text().find("[sso] 换 SecretKey 成功，切到控制台"), std::string::npos);
  EXPECT_EQ(log.text().find(key), std::string::npos) << "the key is never logged";
}

// Requests to a service that has stopped answering hold every thread of the blocking pool: the
// console still follows the browser's "登录成功" at once.
TEST_F(SignIn, TheConsoleFollowsTheExchangeWhileOtherRequestsStall) {
  FakeService service;
  std::promise<void> service_answers;
  auto stalled = service_answers.get_future().share();
  for (int i = 0; i < 6; ++i) app.runtime().spawn_blocking([stalled] { stalled.wait(); });

  ASSERT_TRUE(sso_begin(app, state(), kDashboard, service.base()).has_value());
  EXPECT_NE(browse(service, app.opener_fake.opened.at(0)).find("登录成功"), std::string::npos);
  const bool shown = testing::wait_until([&] { return !testing::events_named(app, "session-restored").empty(); },
                                         std::chrono::seconds(10));
  service_answers.set_value();
  EXPECT_TRUE(shown) << "the exchange waited for the stalled requests";
  EXPECT_TRUE(app.window("console").visible);
}

TEST_F(SignIn, LoginPageOutcomes) {
  FakeService service;
  const std::pair<Json, std::string> cases[] = {
      {{{"mode", "error"}, {"error", "banned"}}, "banned"},
      {{{"mode", "wrong_state"}}, "state_mismatch"},
      {{{"mode", "no_code"}}, "failed"},
  };
  for (const auto& [mode, code] : cases) {
    app.clear_events();
    service.control("account", {{"login", mode}});
    ASSERT_TRUE(sso_begin(app, state(), kDashboard, service.base()).has_value());
    std::string page = browse(service, app.opener_fake.opened.back());
    EXPECT_NE(page.find("登录失败"), std::string::npos) << code;
    ASSERT_TRUE(testing::wait_until([&] { return !sso_errors().empty(); })) << code;
    EXPECT_EQ(sso_errors(), std::vector<std::string>{code});
    EXPECT_FALSE(app.states.get<auth::Session>().get().has_value());
  }
}

}  // namespace
}  // namespace murvex::sso

namespace murvex::sso {
namespace {

// The application handle with the platform's real credential store.
class SecretServiceApp : public testing::FakeApp {
 public:
  shell::CredentialStore& credentials() override { return *store; }
  std::unique_ptr<shell::CredentialStore> store = shell::make_credential_store();
};

// Sign-in, restart read and logout with the key in the Secret Service. Only inside the test
// desktop (scripts/with-desktop.sh), whose private keyring this may overwrite.
TEST(SignInSecretService, KeyIsStoredReadBackAndRemovedByLogout) {
  if (const char* ready = std::getenv("MURVEX_DESKTOP_READY"); !ready || std::string(ready) != "1")
    GTEST_SKIP() << "needs the private keyring of scripts/with-desktop.sh";
  FakeService service;
  SecretServiceApp app;
  auto& session = testing::manage_sign_in_states(app);
  service.control("account", {{"key", "sk-secret-service-e2e"}});
  testing::LogCapture log;

  ASSERT_TRUE(sso_begin(app, app.states.get<SsoState>(), kDashboard, service.base()).has_value());
  const std::string page = browse(service, app.opener_fake.opened.at(0));
  EXPECT_NE(page.find("登录成功"), std::string::npos) << page;
  ASSERT_TRUE(testing::wait_until([&] {
    return !testing::events_named(app, "session-restored").empty() || !testing::events_named(app, "sso-error").empty();
  }));
  ASSERT_EQ(testing::events_named(app, "session-restored").size(), 1u) << log.text();

  // What the next start reads from the store.
  auto fresh = shell::make_credential_store();
  EXPECT_EQ(auth::read_stored_secret_key(*fresh), "sk-secret-service-e2e");
  EXPECT_EQ(*auth::has_session(session), true);

  ASSERT_TRUE(auth::sign_out(app, session).has_value());
  EXPECT_EQ(auth::read_stored_secret_key(*fresh), std::nullopt);
  EXPECT_EQ(*auth::has_session(session), false);
}

}  // namespace
}  // namespace murvex::sso
