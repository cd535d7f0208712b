// api_request and the HTTP client against the development service over real HTTPS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "auth/commands.hpp"
#include "auth/fake_service.hpp"
#include "auth/key_header.hpp"
#include "support/fake_app.hpp"

namespace murvex::auth {
namespace {

using testing::FakeApp;
using testing::FakeService;

class ApiRequest : public testing::WithFakeService {
 protected:
  Result<Json> request(const std::string& path, const std::string& method = "GET",
                       std::map<std::string, std::string> headers = {}, std::optional<std::string> body = std::nullopt,
                       std::optional<std::uint64_t> timeout = std::nullopt) {
    return api_request(app, session, {service->base() + path, method, std::move(headers), std::move(body), timeout});
  }
  // The echo endpoint's view of the request.
  Json echo(const std::string& method = "GET", std::map<std::string, std::string> headers = {},
            std::optional<std::string> body = std::nullopt) {
    auto r = request("/__probe/echo", method, std::move(headers), std::move(body));
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    if (!r) return nullptr;
    EXPECT_EQ((*r)["status"], 200);
    return Json::parse((*r)["body"].get<std::string>());
  }
  size_t requests_seen() { return service->requests().size(); }

  FakeApp app;
  Session session;
};

TEST_F(ApiRequest, AnswersStatusAndBodyForEveryStatus) {
  for (int status : {200, 401, 404, 500}) {
    auto r = request("/__probe/status/" + std::to_string(status));
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(
        r->dump(),
        Json({{"status", status},
              {"body",
               Json({{"code", status * 10}, {"msg", "status " + std::to_string(status)}, {"data", nullptr}}).dump()}})
            .dump());
  }
}

TEST_F(ApiRequest, RedirectIsAnsweredAndItsTargetNeverContacted) {
  auto r = request("/__probe/redirect");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ((*r)["status"], 302);
  EXPECT_EQ((*r)["body"], "moved");
  EXPECT_EQ(service->control("probe", {{"visits", true}})["visits"], 0);
}

TEST_F(ApiRequest, SecretKeyPathIsRefusedInEveryDisguiseAndNothingIsSent) {
  for (const char* path :
       {"/account/secretkey", "/ACCOUNT/SecretKey", "/v1/account/secretkey/extra", "/account/secretkeys",
        "/account/%73ecretkey", "/account//secretkey", "/account/secretkey;x", "/Account/SecretKey;x",
        "/account;v=1/secretkey", "/account/x%2F..%2Fsecretkey", "/account/%2e%2e/account/secretkey",
        "/account\\secretkey", "/account%252fsecretkey", "/account%25252Fsecretkey", "/account/ｓecretkey",
        "/ＡＣＣＯＵＮＴ/ＳＥＣＲＥＴＫＥＹ", "/account/%25EF%25BD%2593ecretkey", "/account/ſecretkey"}) {
    auto r = request(path);
    ASSERT_FALSE(r.has_value()) << path;
    EXPECT_EQ(r.error(), "该端点不允许经通用请求通道访问") << path;
  }
  EXPECT_EQ(requests_seen(), 0u);
  // Only the path is guarded: the same text in the query passes.
  auto q = request("/__probe/echo?next=/account/secretkey");
  ASSERT_TRUE(q.has_value()) << q.error();
  EXPECT_EQ((*q)["status"], 200);
}

TEST_F(ApiRequest, AuthorizationMatrix) {
  struct Case {
    std::optional<std::string> key;
    std::map<std::string, std::string> headers;
    std::optional<std::string> expected;  // the Authorization the service sees
  };
  const Case cases[] = {
      {"sk-abc", {}, "sk-abc"},
      {"sk-abc", {{"AUTHORIZATION", "Bearer mine"}}, "Bearer mine"},
      {"sk-abc", {{"authorization", ""}}, ""},
      {std::nullopt, {}, std::nullopt},
      {"", {}, std::nullopt},
      {std::nullopt, {{"Authorization", "caller"}}, "caller"},
  };
  for (const auto& c : cases) {
    session.set(c.key);
    Json seen = echo("GET", c.headers);
    auto& headers = seen["headers"];
    if (c.expected) {
      ASSERT_TRUE(headers.contains("authorization")) << c.key.value_or("<none>");
      EXPECT_EQ(headers["authorization"], *c.expected);
      int count = 0;
      for (size_t i = 0; i < seen["rawHeaders"].size(); i += 2) {
        std::string name = seen["rawHeaders"][i];
        for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        count += name == "authorization";
      }
      EXPECT_EQ(count, 1) << "exactly one Authorization header";
    } else {
      EXPECT_FALSE(headers.contains("authorization")) << c.key.value_or("<none>");
    }
  }
}

TEST_F(ApiRequest, DefaultHeadersAndBodies) {
  Json plain = echo();
  EXPECT_FALSE(plain["headers"].contains("user-agent"));
  EXPECT_EQ(plain["headers"]["accept"], "*/*");
  EXPECT_FALSE(plain["hasBody"].get<bool>());

  Json empty_body = echo("POST", {}, "");
  EXPECT_EQ(empty_body["method"], "POST");
  EXPECT_EQ(empty_body["headers"]["content-length"], "0");
  EXPECT_FALSE(empty_body["headers"].contains("content-type")) << "no default Content-Type";

  Json no_body = echo("POST");
  EXPECT_FALSE(no_body["hasBody"].get<bool>());

  Json with_body = echo("PUT", {{"Content-Type", "application/json"}, {"X-Empty", ""}}, R"({"a":1})");
  EXPECT_EQ(with_body["method"], "PUT");
  EXPECT_EQ(with_body["body"], R"({"a":1})");
  EXPECT_EQ(with_body["headers"]["content-type"], "application/json");
  EXPECT_EQ(with_body["headers"]["x-empty"], "") << "an empty value is sent, not dropped";
  EXPECT_FALSE(with_body["headers"].contains("expect"));

  Json del = echo("DELETE");
  EXPECT_EQ(del["method"], "DELETE");
}

// A method must be a token, and none that can hand the key back to the page (TRACE echoes the
// request, headers included) or tunnel through the service, in any case.
TEST_F(ApiRequest, MethodMustBeAToken) {
  session.set("sk-abc");
  for (const char* method :
       {"", "GE T", "GET\r\n", "G(T", "\xC3\xA9", "TRACE", "trace", "Trace", "TRACK", "track", "CONNECT", "connect"}) {
    auto r = request("/__probe/echo", method);
    ASSERT_FALSE(r.has_value()) << method;
    EXPECT_EQ(r.error(), "非法 HTTP 方法");
  }
  EXPECT_EQ(requests_seen(), 0u);
  // A lower-case method goes out unchanged: the service's HTTP parser refuses "get" outright,
  // where "GET" would have reached the echo.
  auto lower = request("/__probe/echo", "get");
  ASSERT_TRUE(lower.has_value()) << lower.error();
  EXPECT_EQ((*lower)["status"], 400);
  // Other tokens are sent as given, also those that only begin like a refused one (which the
  // service's parser answers as it answers "get").
  for (const char* method : {"PATCH", "OPTIONS", "PROPFIND"}) EXPECT_EQ(echo(method)["method"], method);
  for (const char* method : {"TRACES", "CONNECTX"}) {
    auto sent = request("/__probe/echo", method);
    ASSERT_TRUE(sent.has_value()) << method << ": " << sent.error();
    EXPECT_EQ((*sent)["status"], 400) << method;
  }
}

TEST_F(ApiRequest, InvalidHeadersFailBeforeAnythingIsSent) {
  const std::map<std::string, std::string> bad[] = {
      {{"X-Evil", "a\r\nInjected: yes"}}, {{"X-Evil", "line\nbreak"}}, {{"X-Evil", std::string("nul\0byte", 8)}},
      {{"X-Evil\r\nInjected", "v"}},      {{"Bad Name", "v"}},         {{"", "v"}},
      {{"X-Evil:Injected", "v"}},
  };
  for (const auto& headers : bad) {
    auto r = request("/__probe/echo", "GET", headers);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("请求失败：")) << r.error();
  }
  EXPECT_EQ(requests_seen(), 0u);
}

// Framing and connection headers are the HTTP client's alone, in any letter case: a page-chosen Host
// sends the key under another name, and a short Content-Length turned the rest of the body into a
// second request on the same connection.
TEST_F(ApiRequest, FramingHeadersFromThePageAreRefusedBeforeAnythingIsSent) {
  session.set("sk-abc");
  const std::string smuggled = "GET /account/secretkey HTTP/1.1\r\nHost: api.murvex.localhost\r\n\r\n";
  const std::pair<std::string, std::string> headers[] = {
      {"Host", "other.murvex.localhost"},
      {"content-length", "2"},
      {"Transfer-Encoding", "chunked"},
      {"CONNECTION", "keep-alive"},
      {"Expect", "100-continue"},
      {"Upgrade", "h2c"},
      {"Proxy-Authorization", "Basic eDp5"},
      {"proxy-connection", "keep-alive"},
  };
  for (const auto& [name, value] : headers) {
    auto r = request("/__probe/echo", "POST", {{name, value}}, "{}" + smuggled);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error(), "请求失败：header not allowed: " + name);
  }
  EXPECT_EQ(requests_seen(), 0u);
  // The client frames the body itself.
  Json framed = echo("POST", {{"Content-Type", "text/plain"}}, "{}" + smuggled);
  EXPECT_EQ(framed["body"], "{}" + smuggled);
  EXPECT_EQ(framed["headers"]["content-length"], std::to_string(2 + smuggled.size()));
  EXPECT_EQ(requests_seen(), 1u);
}

// Wherever the key goes on a request, the endpoint that hands out keys is not the destination.
TEST(KeyHeader, NeverForTheSecretKeyEndpointNorABrokenKey) {
  struct Case {
    std::string url, key;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"https://api.murvex.localhost/user/info", "sk-1", std::nullopt},
      {"https://api.murvex.localhost/user/info?next=/account/secretkey", "sk-1", std::nullopt},
      {"https://api.murvex.localhost/account/secretkey", "sk-1", "该端点不允许经通用请求通道访问"},
      {"https://api.murvex.localhost/x/..%2F..%2Faccount/SecretKey?tunnel_id=1", "sk-1",
       "该端点不允许经通用请求通道访问"},
      {"https://api.murvex.localhost/user/info", "sk-1\r\nX-Injected: 1", "请求失败：密钥含有非法字符"},
      {"https://api.murvex.localhost/user/info", std::string("sk\0-1", 5), "请求失败：密钥含有非法字符"},
      {"not a url", "sk-1", "非法的请求地址"},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> headers;
    auto r = add_key_header(c.url, c.key, headers);
    if (c.error) {
      ASSERT_FALSE(r.has_value()) << c.url;
      EXPECT_EQ(r.error(), *c.error) << c.url;
      EXPECT_TRUE(headers.empty()) << c.url;
    } else {
      ASSERT_TRUE(r.has_value()) << c.url << ": " << r.error();
      EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{{"Authorization", c.key}}));
    }
  }
}

TEST_F(ApiRequest, BodyIsDecodedByTheNamedCharset) {
  const std::pair<const char*, const char*> cases[] = {
      {"utf-8", "价格：5"},  {"none", "价格：5"},       {"gbk", "价格：5"},
      {"gb2312", "价格：5"}, {"iso-8859-1", "€5 café"}, {"broken", "ok\xEF\xBF\xBD!"},
  };
  for (const auto& [label, text] : cases) {
    auto r = request(std::string("/__probe/charset/") + label);
    ASSERT_TRUE(r.has_value()) << label << ": " << r.error();
    EXPECT_EQ((*r)["body"], text) << label;
  }
}

TEST_F(ApiRequest, BodiesPastSixteenMebibytesAreRefused) {
  constexpr std::size_t kLimit = std::size_t{16} << 20;
  // A declared length past the limit ends the request at the head; an undeclared one once the body
  // passes it. A body of exactly the limit still arrives whole.
  for (const char* declared : {"1", "0"}) {
    auto r = request("/__probe/big?bytes=" + std::to_string(kLimit + 1) + "&declared=" + declared);
    ASSERT_FALSE(r.has_value()) << declared;
    EXPECT_EQ(r.error(), "读取响应失败：响应过大（超过 16 MiB）") << declared;
  }
  auto whole = request("/__probe/big?bytes=" + std::to_string(kLimit));
  ASSERT_TRUE(whole.has_value()) << whole.error();
  EXPECT_EQ((*whole)["body"].get_ref<const std::string&>().size(), kLimit);
}

TEST_F(ApiRequest, TimeOutBeforeTheHeadAndWhileReadingTheBody) {
  auto head = request("/__probe/slow-head?ms=3000", "GET", {}, std::nullopt, 400);
  ASSERT_FALSE(head.has_value());
  EXPECT_TRUE(head.error().starts_with("请求失败：")) << head.error();

  // The head must arrive within the time limit even on a loaded machine (a late head is the
  // first failure again), and the rest of the body long after it.
  auto body = request("/__probe/slow-body?ms=60000", "GET", {}, std::nullopt, 5000);
  ASSERT_FALSE(body.has_value());
  EXPECT_TRUE(body.error().starts_with("读取响应失败：")) << body.error();

  // 0 means the default of 15 seconds, not "no time at all".
  auto zero = request("/__probe/slow-head?ms=300", "GET", {}, std::nullopt, 0);
  ASSERT_TRUE(zero.has_value()) << zero.error();
  EXPECT_EQ((*zero)["status"], 200);
}

TEST_F(ApiRequest, OutsideTheAllowListNothingIsSent) {
  auto r = api_request(app, session,
                       {"http://api.murvex.localhost:" + std::to_string(service->port()) + "/x", "GET", {}, {}, {}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "出口被拒：仅允许 https 发往 Murvex 域名（http://api.murvex.localhost）");
  auto invalid = api_request(app, session, {"not a url", "GET", {}, {}, {}});
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error(), "非法的请求地址");
  EXPECT_EQ(requests_seen(), 0u);
}

TEST_F(ApiRequest, LibcurlReceivesTheSerialisedUrl) {
  // WHATWG reads "\" as a path separator; the request must reach the API host with that path.
  auto r = api_request(app, session,
                       {"https://api.murvex.localhost:" + std::to_string(service->port()) + "\\@evil.example/__probe/x",
                        "GET",
                        {},
                        {},
                        {}});
  ASSERT_TRUE(r.has_value()) << r.error();
  auto seen = service->requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["path"], "/@evil.example/__probe/x");
  EXPECT_EQ(seen[0]["host"], "api.murvex.localhost:" + std::to_string(service->port()));
}

TEST_F(ApiRequest, ProxyComesFromTheEnvironment) {
  // A proxy that refuses connections: the request fails there instead of reaching the service.
  ::setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);
  auto r = request("/__probe/echo");
  ::unsetenv("HTTPS_PROXY");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("请求失败：")) << r.error();
  EXPECT_EQ(requests_seen(), 0u);
}

// A certificate from a root outside the built-in set, and one that does not name the host.
TEST(HttpClientTls, UnknownRootAndWrongNameAreRefused) {
  auto dir = std::filesystem::temp_directory_path() / ("murvex-other-ca-" + std::to_string(::getpid()));
  std::string cmd = std::string(MURVEX_SOURCE_DIR) + "/scripts/dev-ca.sh " + dir.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  {
    FakeService other((dir / "server.pem").string(), (dir / "server.key").string());
    Session session;
    FakeApp app;
    auto r = api_request(app, session, {other.base() + "/__health", "GET", {}, {}, {}});
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("请求失败：")) << r.error();
  }
  std::filesystem::remove_all(dir);

  FakeService dev;
  Session session;
  FakeApp app;
  // The development certificate covers *.murvex.localhost, not a second level below it.
  auto wrong = api_request(app, session, {dev.base("a.b.murvex.localhost") + "/__health", "GET", {}, {}, {}});
  ASSERT_FALSE(wrong.has_value());
  EXPECT_TRUE(wrong.error().starts_with("请求失败：")) << wrong.error();
  auto right = api_request(app, session, {dev.base("dash.murvex.localhost") + "/__health", "GET", {}, {}, {}});
  ASSERT_TRUE(right.has_value()) << right.error();
  EXPECT_EQ((*right)["body"], "ok");
}

}  // namespace
}  // namespace murvex::auth
