// The HTTP client on libcurl: one easy handle per request, the built-in trust set only.
#include <algorithm>
#include <climits>

#include "auth/http.hpp"
#include "auth/url.hpp"
#include "common/encoding.hpp"
#include "common/https_handle.hpp"
#include "config/root_certificates.hpp"

namespace murvex::auth {
namespace {

// Visible characters, space, tab and non-ASCII bytes; never CR, LF, NUL or another control.
bool valid_header_value(std::string_view value) {
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

// The most of a response body the client keeps. The service answers with small JSON documents; a
// body without end would otherwise grow the host, and then the page it is handed to, until one fails.
constexpr std::size_t kMaxBodyBytes = std::size_t{16} << 20;

struct Transfer {
  HttpResponse response;
  bool head_complete = false;  // the final response's header block has ended
  bool too_large = false;      // the body went past kMaxBodyBytes
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response head (an interim 1xx answer comes before the final one).
    t->response.headers.clear();
    t->head_complete = false;
  } else if (line.empty()) {
    t->head_complete = true;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->response.body.size() + size * count > kMaxBodyBytes) {
    t->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t->response.body.append(data, size * count);
  return size * count;
}

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(CurlHandle handle) : handle_(std::move(handle)) {}

  std::expected<HttpResponse, HttpError> send(std::string_view method, std::string_view url,
                                              const std::vector<std::pair<std::string, std::string>>& headers,
                                              const std::optional<std::string>& body) override {
    auto request_error = [](std::string text) {
      return std::unexpected(HttpError{HttpError::Stage::Request, std::move(text)});
    };
    if (used_) return request_error("HTTP client already used");
    used_ = true;

    // libcurl receives the serialisation of the URL as the allow-list read it, never the caller's text.
    auto parsed = parse_url(url);
    if (!parsed) return request_error("invalid URL: " + parsed.error());
    if (parsed->scheme != "https") return request_error("only https is allowed");
    const std::string target = parsed->href_without_fragment();

    const curl::Library& lib = curl::loaded();
    bool has_content_type = false, has_expect = false;
    curl_slist* list = nullptr;
    struct ListGuard {
      const curl::Library& lib;
      curl_slist*& l;
      ~ListGuard() { lib.slist_free_all(l); }
    } guard{lib, list};
    for (const auto& [name, value] : headers) {
      if (!is_http_token(name)) return request_error("invalid HTTP header name");
      if (!valid_header_value(value)) return request_error("invalid HTTP header value for " + name);
      has_content_type = has_content_type || ascii_iequals(name, "content-type");
      has_expect = has_expect || ascii_iequals(name, "expect");
      // "Name;" is libcurl's way of sending a header with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      list = lib.slist_append(list, line.c_str());
    }
    // libcurl's own additions for a body are not wanted: the caller's headers say what is sent.
    if (!has_content_type) list = lib.slist_append(list, "Content-Type:");
    if (!has_expect) list = lib.slist_append(list, "Expect:");

    CURL* h = handle_.get();
    const std::string method_text(method);
    lib.easy_setopt(h, CURLOPT_URL, target.c_str());
    if (method_text == "HEAD") {
      lib.easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (method_text != "GET" || body) {
      lib.easy_setopt(h, CURLOPT_CUSTOMREQUEST, method_text.c_str());
    }
    if (body) {
      lib.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      lib.easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
    }
    lib.easy_setopt(h, CURLOPT_HTTPHEADER, list);

    Transfer transfer;
    char errbuf[CURL_ERROR_SIZE] = {0};
    lib.easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    lib.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    lib.easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    lib.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    lib.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

    CURLcode rc = lib.easy_perform(h);
    if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED)
      return std::unexpected(HttpError{HttpError::Stage::ReadBody, "响应过大（超过 16 MiB）"});
    if (rc != CURLE_OK) {
      std::string text = errbuf[0] ? std::string(errbuf) : std::string(lib.easy_strerror(rc));
      auto stage = transfer.head_complete ? HttpError::Stage::ReadBody : HttpError::Stage::Request;
      return std::unexpected(HttpError{stage, std::move(text)});
    }
    long status = 0;
    lib.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = status;
    return std::move(transfer.response);
  }

 private:
  CurlHandle handle_;
  bool used_ = false;
};

}  // namespace

std::string HttpResponse::content_type() const {
  std::string value;
  for (const auto& [name, v] : headers)
    if (ascii_iequals(name, "content-type")) value = v;
  return value;
}

bool is_http_token(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    bool tchar = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (!tchar) return false;
  }
  return true;
}

Result<std::unique_ptr<HttpClient>> build_http_client(std::uint64_t timeout_ms) {
  auto handle = https_handle(config::root_certificates_pem(), kMaxBodyBytes);
  if (!handle) return fail("HTTP 客户端初始化失败：" + handle.error());
  const curl::Library& lib = curl::loaded();
  CURL* h = handle->get();
  const std::pair<CURLcode, const char*> steps[] = {
      {lib.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L), "FOLLOWLOCATION"},
      {lib.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<std::uint64_t>(timeout_ms, LONG_MAX))),
       "TIMEOUT_MS"},
      {lib.easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L), "SUPPRESS_CONNECT_HEADERS"},
      {lib.easy_setopt(h, CURLOPT_FORBID_REUSE, 1L), "FORBID_REUSE"},
      {lib.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, nullptr), "ACCEPT_ENCODING"},
  };
  for (const auto& [code, name] : steps)
    if (code != CURLE_OK) return fail(std::string("HTTP 客户端初始化失败：") + name + ": " + lib.easy_strerror(code));
  return std::unique_ptr<HttpClient>(std::make_unique<CurlHttpClient>(std::move(*handle)));
}

}  // namespace murvex::auth
