// frpc_sync against the development service over HTTPS, with the real HTTP client.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <regex>

#include "auth/fake_service.hpp"
#include "frpc/config_store.hpp"
#include "frpc/config_sync.hpp"
#include "frpc/registry_commands.hpp"
#include "frpc_test_support.hpp"

namespace murvex::test {
namespace {

// Each test starts from a reset development service that accepts key sk-1 for tunnel
// configurations, a session holding sk-1, and a sleeper with run limit 0. Any reconnection a test
// triggers is therefore recorded but held, never run.
class FrpcSync : public ::testing::Test {
 protected:
  void SetUp() override {
    service.reset();
    service.control("tunnel-config", {{"key", "sk-1"}});
    session.set("sk-1");
    app.registry().set_sleeper(std::make_shared<RecordingSleeper>(0));
  }
  // The base is passed as given, so tests can try other hosts, schemes and malformed origins. The
  // one-argument form uses the service's own origin.
  Result<Json> sync(const std::string& id, const std::string& base) { return frpc::frpc_sync(app, session, id, base); }
  Result<Json> sync(const std::string& id) { return sync(id, service.base()); }
  std::filesystem::path cfg(const std::string& id) { return *frpc::tunnel_config_path(app, id); }
  // The configuration requests the service saw.
  std::vector<Json> config_requests() {
    std::vector<Json> out;
    // Only requests for the configuration path count, so other traffic the service records does
    // not change the counts.
    for (auto& r : service.requests())
      if (r["path"] == "/user/tunnel/config") out.push_back(r);
    return out;
  }

  testing::FakeService service;
  TunnelTestApp app;
  auth::Session session;
};

TEST_F(FrpcSync, StoresTheConfigurationAndStartsTheTunnel) {
  service.control("tunnel-config", {{"configs", {{"t 1/é", "\n\n#! out [I] login to server success\n#! hang\n\n"}}}});
  const mode_t old = ::umask(0);
  // Trailing slashes on the base are accepted and dropped, since the single request below still
  // reaches /user/tunnel/config.
  auto r = sync("t 1/é", service.base() + "///");
  ::umask(old);
  ASSERT_TRUE(r) << r.error();
  // A successful sync returns JSON null, not an object.
  EXPECT_EQ(*r, nullptr);
  auto path = cfg("t 1/é");
  EXPECT_EQ(read_file(path), "#! out [I] login to server success\n#! hang");
  struct stat st{};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::stat(path.parent_path().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(app.wait_status("t 1/é", "running"));
  EXPECT_EQ(app.statuses("t 1/é").front(), "starting");

  auto reqs = config_requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0]["method"], "GET");
  // The id is form-encoded in the query: the space becomes "+", the slash %2F, and é its two UTF-8
  // bytes %C3%A9.
  EXPECT_EQ(reqs[0]["query"], "?tunnel_id=t+1%2F%C3%A9");
  // The key is sent bare in the authorization header, with no scheme before it.
  EXPECT_EQ(reqs[0]["headers"]["authorization"], "sk-1");

  // A second sync restarts it: "stopped", then "starting".
  app.clear_events();
  ASSERT_TRUE(sync("t 1/é"));
  auto st2 = app.statuses("t 1/é");
  ASSERT_GE(st2.size(), 2u);
  EXPECT_EQ(st2[0], "stopped");
  EXPECT_EQ(st2[1], "starting");
}

// Rows with an error expect that exact refusal, no stored file and no status at all. Rows without
// one expect the body stored verbatim and a start. Unlike a bare 30005.0, the row with msg "frac"
// shows that a non-integer code yields its msg, not an expired session.
TEST_F(FrpcSync, AnswersTable) {
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> error;  // nullopt: stored and started
  };
  const Case cases[] = {
      {401, "whatever", "__SESSION_EXPIRED__"},
      {403, "", "__SESSION_EXPIRED__"},
      {404, "not here", "拉取配置失败（HTTP 404）"},
      {200, "  \n ", "后端返回的 frpc 配置为空"},
      {200, R"({"code":30001})", "__SESSION_EXPIRED__"},
      {200, R"({"code":30005,"msg":"key gone"})", "__SESSION_EXPIRED__"},
      {200, R"({"code":"30005"})", "拉取配置失败"},
      {200, R"({"code":30005.0,"msg":"frac"})", "frac"},
      {200, R"({"code":30002,"msg":""})", ""},
      {200, R"({"code":10000,"msg":"成功","data":{"x":1}})", "成功"},
      {200, R"(["#! hang"])", std::nullopt},
      {200, "{ not json\n#! hang", std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    // Each row gets its own id, so a file or status left by an earlier row cannot satisfy a later
    // one.
    const std::string id = "t" + std::to_string(n++);
    service.control("tunnel-config", {{"answer", {{"status", c.status}, {"body", c.body}}}});
    auto r = sync(id);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), *c.error);
      EXPECT_FALSE(std::filesystem::exists(cfg(id)));
      EXPECT_TRUE(app.statuses(id).empty());
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(read_file(cfg(id)), c.body);
      EXPECT_EQ(app.statuses(id).front(), "starting");
    }
  }
}

// Bad host, plain http, no session and a key with CR LF all fail before the service sees any
// configuration request.
TEST_F(FrpcSync, RefusalsBeforeAnyRequest) {
  auto bad_host = sync("t1", "https://evil.example.com");
  ASSERT_FALSE(bad_host);
  EXPECT_EQ(bad_host.error(), "出口被拒：仅允许 https 发往 Murvex 域名（https://evil.example.com）");
  auto plain = sync("t1", "http://api.murvex.localhost:" + std::to_string(service.port()));
  ASSERT_FALSE(plain);
  EXPECT_NE(plain.error().find("出口被拒"), std::string::npos);

  session.set(std::nullopt);
  EXPECT_EQ(sync("t1").error(), "未登录或登录已失效");
  session.set("");
  EXPECT_EQ(sync("t1").error(), "未登录或登录已失效");
  // A key with CR LF would add a header line. The sync fails with a text beginning "请求失败：" and
  // nothing reaches the service, as the check after it confirms.
  session.set("sk-1\r\nX-Injected: 1");
  auto crlf = sync("t1");
  ASSERT_FALSE(crlf);
  EXPECT_EQ(crlf.error().rfind("请求失败：", 0), 0u);
  EXPECT_TRUE(config_requests().empty());

  // sk-wrong does reach the service, which answers with code 30005; that maps to the
  // expired-session text, and nothing is stored.
  session.set("sk-wrong");
  EXPECT_EQ(sync("t1").error(), "__SESSION_EXPIRED__");  // the service's 30005
  EXPECT_FALSE(std::filesystem::exists(cfg("t1")));
}

// The development service's sample tunnels (its default scenario): their configurations name the
// sample's proxies and script the stand-in frpc to print the real client's lines and to stay
// connected, to reconnect after a dropped connection, or to exit without output.
TEST_F(FrpcSync, SampleTunnelsOfTheDevelopmentService) {
  // With run limit 1, the first reconnection's continuation runs at once and later ones are held.
  auto sleeper = std::make_shared<RecordingSleeper>(1);
  app.registry().set_sleeper(sleeper);
  using Proxies = std::map<std::string, bool>;
  // Returns the map from the last proxies event for the id, or an empty map if none was sent.
  auto proxies_of = [&](const std::string& id) {
    Proxies last;
    for (auto& e : app.events_named("frpc://proxies"))
      if (e.payload["tunnelId"] == id) last = e.payload["proxies"].get<Proxies>();
    return last;
  };
  // Matches on cause as well, so an "errored" from a launch failure can be told apart from one
  // with another cause.
  auto status_with = [&](const std::string& id, const std::string& status, const Json& cause) {
    return app.wait_until([&](const std::vector<testing::EmittedEvent>& all) {
      return std::ranges::any_of(all, [&](const testing::EmittedEvent& e) {
        return e.event == "frpc://status" && e.payload["tunnelId"] == id && e.payload["status"] == status &&
               e.payload["cause"] == cause;
      });
    });
  };

  ASSERT_TRUE(sync("tn-dev"));
  ASSERT_TRUE(app.wait_status("tn-dev", "running"));
  ASSERT_TRUE(app.wait_until([&](auto&) { return proxies_of("tn-dev").size() == 3; }));
  EXPECT_EQ(proxies_of("tn-dev"), (Proxies{{"p301", true}, {"p302", true}, {"m303", true}}));
  const std::regex client_line(
      R"(^\x1b\[1;34m\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[I\] \[client/service\.go:301\] \[[0-9a-f]{16}\] login to server success.*\x1b\[0m$)");
  auto logs = app.events_named("frpc://log");
  ASSERT_FALSE(logs.empty());
  EXPECT_TRUE(std::regex_match(logs.front().payload["m"].get<std::string>(), client_line)) << logs.front().payload["m"];

  ASSERT_TRUE(sync("tn-broken"));
  EXPECT_TRUE(status_with("tn-broken", "errored", "launch"));

  // tn-nonode is refused by the sync call itself, returning this text instead of storing and
  // starting.
  auto refused = sync("tn-nonode");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "隧道未分配节点，请先迁移到可用节点");

  ASSERT_TRUE(sync("tn-flaky"));
  ASSERT_TRUE(app.wait_status("tn-flaky", "running"));
  ASSERT_TRUE(app.wait_until([&](auto&) { return proxies_of("tn-flaky").size() == 2; }));
  EXPECT_EQ(proxies_of("tn-flaky"), (Proxies{{"p401", true}, {"p402", false}}));
  // tn-flaky drops its connection: "errored" is sent, a back-off delay is recorded, its
  // continuation runs under the limit of 1, and a second "running" follows. "starting" is sent
  // only for the first start.
  ASSERT_TRUE(app.wait_status("tn-flaky", "errored", 1, std::chrono::seconds(20)));
  ASSERT_TRUE(sleeper->wait_delays(1));
  ASSERT_TRUE(app.wait_status("tn-flaky", "running", 2, std::chrono::seconds(20)));
  EXPECT_EQ(app.statuses("tn-flaky").front(), "starting");
}

// Wraps the real client to change the session right after the answer arrives: signed out, or
// signed out and signed in again with another account's key.
class SignOutAfterSend : public auth::HttpClient {
 public:
  SignOutAfterSend(std::unique_ptr<auth::HttpClient> real, auth::Session& s, std::optional<std::string> next)
      : real_(std::move(real)), s_(s), next_(std::move(next)) {}
  // The session changes after the real send returns but before sync reads the answer, so sync
  // finds the new session state once the reply arrives.
  std::expected<auth::HttpResponse, auth::HttpError> send(std::string_view m, std::string_view u,
                                                          const std::vector<std::pair<std::string, std::string>>& h,
                                                          const std::optional<std::string>& b) override {
    auto r = real_->send(m, u, h, b);
    s_.set(next_);
    return r;
  }

 private:
  std::unique_ptr<auth::HttpClient> real_;
  auth::Session& s_;
  std::optional<std::string> next_;
};

// The previous account's configuration is neither stored nor started, also when another account
// has signed in meanwhile.
TEST_F(FrpcSync, LogoutWhileTheRequestRunsCancelsTheStart) {
  // A signed-out session and one now holding sk-2 must both cancel the request already sent with
  // sk-1.
  for (std::optional<std::string> next : {std::optional<std::string>(), std::optional<std::string>("sk-2")}) {
    SCOPED_TRACE(next.value_or("signed out"));
    session.set("sk-1");
    // The factory receives a timeout in milliseconds and wraps the real client, passing on the
    // error if that client cannot be built.
    app.registry().set_http_client_factory([&](std::uint64_t ms) -> Result<std::unique_ptr<auth::HttpClient>> {
      auto real = auth::build_http_client(ms);
      if (!real) return fail(real.error());
      return std::unique_ptr<auth::HttpClient>(new SignOutAfterSend(std::move(*real), session, next));
    });
    auto r = sync("t1");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "已登出，已取消本次启动");
    EXPECT_FALSE(std::filesystem::exists(cfg("t1")));
    EXPECT_TRUE(app.statuses("t1").empty());
  }
}

TEST_F(FrpcSync, LogoutWhileTheRestartRunsCleansUp) {
  service.control("tunnel-config", {{"configs", {{"t1", "#! hang"}}}});
  // Signing out inside emit_to when "starting" is sent puts the logout in the middle of the
  // restart. Sync still succeeds, but the tunnel is stopped, its entry removed and the frpc data
  // directory deleted.
  app.on_emit = [&](std::string_view, std::string_view event, const Json& p) {
    if (event == "frpc://status" && p["status"] == "starting") session.set(std::nullopt);
  };
  auto r = sync("t1");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(app.statuses("t1"), (std::vector<std::string>{"starting", "stopped"}));
  EXPECT_EQ(*frpc::frpc_status_all(app), Json::object());
  EXPECT_FALSE(std::filesystem::exists(app.data_dir / "frpc"));
}

// Answers every request with one canned response and remembers the address it was sent to.
class CannedClient : public auth::HttpClient {
 public:
  // seen is held by reference and overwritten on each send, so the test reads the last URL
  // requested.
  CannedClient(auth::HttpResponse response, std::string& seen) : response_(std::move(response)), seen_(seen) {}
  std::expected<auth::HttpResponse, auth::HttpError> send(std::string_view, std::string_view url,
                                                          const std::vector<std::pair<std::string, std::string>>&,
                                                          const std::optional<std::string>&) override {
    seen_ = std::string(url);
    return response_;
  }

 private:
  auth::HttpResponse response_;
  std::string& seen_;
};

TEST_F(FrpcSync, TheAddressIsBuiltOnTheOriginAndTheBodyIsDecodedByItsCharset) {
  std::string seen;
  // "#! hang" and a comment "# 价格" in GBK, as a service may send it.
  auth::HttpResponse gbk{200, {{"Content-Type", "text/plain; charset=GBK"}}, "#! hang\n# \xBC\xDB\xB8\xF1"};
  app.registry().set_http_client_factory([&](std::uint64_t) -> Result<std::unique_ptr<auth::HttpClient>> {
    return std::unique_ptr<auth::HttpClient>(new CannedClient(gbk, seen));
  });
  // The host is given in upper case with a trailing slash; the request URL lowercases the host and
  // appends the path and query directly.
  ASSERT_TRUE(sync("t 1", "https://API.murvex.localhost:1/"));
  EXPECT_EQ(seen, "https://api.murvex.localhost:1/user/tunnel/config?tunnel_id=t+1");
  // The body is converted from the charset named in Content-Type to UTF-8 before it is stored.
  EXPECT_EQ(read_file(cfg("t 1")), "#! hang\n# 价格");
}

// The base address is an origin and nothing more: anything after it could steer the request, and the
// key with it, to another path of an allowed host.
TEST_F(FrpcSync, BaseAddressesThatAreNoOriginAreRefusedBeforeAnyRequest) {
  const std::string origin = service.base();
  // This is host:port after the scheme, so user info can be put in front of it for the last two
  // bases.
  const std::string authority = origin.substr(std::string("https://").size());
  // Paths, queries, fragments, an encoded slash and user info each make the base more than an
  // origin.
  for (const std::string& base :
       {origin + "/account/secretkey?", origin + "/account/secretkey#", origin + "?", origin + "#", origin + "/?x=1",
        origin + "/v1", origin + "/v1/", origin + "/account%2Fsecretkey", "https://u:p@" + authority,
        "https://u@" + authority}) {
    auto r = sync("t1", base);
    ASSERT_FALSE(r) << base;
    EXPECT_EQ(r.error(), "非法的请求地址") << base;
  }
  // No request of any path reached the service, not just no configuration request.
  EXPECT_EQ(service.requests().size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(cfg("t1")));
}

}  // namespace
}  // namespace murvex::test
