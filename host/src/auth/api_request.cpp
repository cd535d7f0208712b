// api_request: the page's service calls, carried by the host under the egress allow-list.
#include <string>
#include <vector>

#include "auth/body_text.hpp"
#include "auth/commands.hpp"
#include "auth/http.hpp"
#include "auth/key_header.hpp"
#include "auth/secret_key_path.hpp"
#include "auth/url.hpp"
#include "common/encoding.hpp"

namespace murvex::auth {
namespace {

constexpr std::uint64_t kDefaultTimeoutMs = 15000;

// Headers that frame the message or steer the connection and its proxy: the HTTP client alone
// writes them, so that the page cannot send the key under another host name or end the body early
// and smuggle a second request onto the connection.
bool framing_header(std::string_view name) {
  for (std::string_view reserved : {"host", "content-length", "transfer-encoding", "connection", "expect", "upgrade"})
    if (ascii_iequals(name, reserved)) return true;
  return name.size() >= 6 && ascii_iequals(name.substr(0, 6), "proxy-");
}

// Methods whose answer can carry the request back, key included (TRACE, TRACK), or that turn the
// connection into a tunnel (CONNECT). In any case: a server or proxy may read "trace" as TRACE.
bool forbidden_method(std::string_view method) {
  for (std::string_view forbidden : {"trace", "track", "connect"})
    if (ascii_iequals(method, forbidden)) return true;
  return false;
}

}  // namespace

Result<Json> api_request(shell::App&, Session& session, ApiRequestArgs args) {
  MURVEX_TRY(ensure_allowed_url(args.url));
  auto url = parse_url(args.url);
  if (!url) return fail("非法的请求地址");
  if (is_secret_key_path(url->path)) return fail("该端点不允许经通用请求通道访问");

  std::optional<std::string> token = session.get();
  if (!is_http_token(args.method) || forbidden_method(args.method)) return fail("非法 HTTP 方法");
  bool caller_authorization = false;
  for (const auto& [name, value] : args.headers) {
    if (!is_http_token(name)) return fail("请求失败：invalid HTTP header name");
    if (framing_header(name)) return fail("请求失败：header not allowed: " + name);
    caller_authorization = caller_authorization || ascii_iequals(name, "authorization");
  }

  const std::uint64_t timeout = args.timeout_ms.value_or(0) == 0 ? kDefaultTimeoutMs : *args.timeout_ms;
  auto client = build_http_client(timeout);
  MURVEX_TRY(client);

  std::vector<std::pair<std::string, std::string>> headers(args.headers.begin(), args.headers.end());
  if (!caller_authorization && token && !token->empty()) MURVEX_TRY(add_key_header(args.url, *token, headers));

  auto response = (*client)->send(args.method, args.url, headers, args.body);
  if (!response) {
    const char* prefix = response.error().stage == HttpError::Stage::ReadBody ? "读取响应失败：" : "请求失败：";
    return fail(prefix + response.error().text);
  }
  Json answer = Json::object();
  answer["status"] = static_cast<std::uint16_t>(response->status);
  answer["body"] = decode_body_text(response->body, response->content_type());
  return answer;
}

}  // namespace murvex::auth
