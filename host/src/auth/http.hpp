// The egress allow-list and the per-request HTTP client: every request the host makes to the
// service goes through ensure_allowed_url and then a client built for that one request.
#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace murvex::auth {

// Success, "非法的请求地址", or "出口被拒：仅允许 https 发往 Murvex 域名（{scheme}://{host}）".
Result<void> ensure_allowed_url(std::string_view url);
// A base address that the host appends a path to: an https origin on the allow-list, with nothing
// after it but "/". Answers the origin's serialisation; the texts of ensure_allowed_url, and
// "非法的请求地址" for a base with user-info, a path, a query or a fragment.
Result<std::string> ensure_allowed_origin(std::string_view base);
// The host part of the allow-list: SERVICE_API_HOST, or any subdomain of SERVICE_DOMAIN.
bool is_allowed_host(std::string_view host);

// A non-empty run of the token characters of HTTP (method names, header names).
bool is_http_token(std::string_view text);

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, names as sent by the server
  std::string body;

  // The value of the last Content-Type header; "" when there is none.
  std::string content_type() const;
};

// Which step failed, so that each caller can word its own error text.
struct HttpError {
  enum class Stage { Request, ReadBody };  // Request: before the response head; ReadBody: while reading the body
  Stage stage = Stage::Request;
  std::string text;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends one request to a URL that passed ensure_allowed_url; no redirects are followed.
  virtual std::expected<HttpResponse, HttpError> send(std::string_view method, std::string_view url,
                                                      const std::vector<std::pair<std::string, std::string>>& headers,
                                                      const std::optional<std::string>& body) = 0;
};

// A new client for one request, with a total time-out; "HTTP 客户端初始化失败：{}" on failure.
Result<std::unique_ptr<HttpClient>> build_http_client(std::uint64_t timeout_ms);

}  // namespace murvex::auth
