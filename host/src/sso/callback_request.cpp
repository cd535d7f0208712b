/*
 * Reads one HTTP request line from the loopback listener into a CallbackRequest. The line must be
 * valid UTF-8. It is split on white space, the method is ignored, and the second token is parsed
 * as a URL path under a fixed localhost origin. Only the path "/callback" has its query read, and
 * only its code, state and error keys are kept.
 */
#include "sso/callback_request.hpp"

#include <vector>

#include "auth/url.hpp"
#include "common/encoding.hpp"

namespace murvex::sso {
namespace {

std::vector<std::string_view> split_whitespace(std::string_view line) {
  // ASCII white space and the two-byte Unicode spaces that a UTF-8 line may hold are separators.
  std::vector<std::string_view> tokens;
  size_t i = 0;
  // Returns the byte length of the separator starting at `at`, or 0. A multi-byte sequence cut off
  // by the end of the line is not a separator.
  auto space_len = [&](size_t at) -> size_t {
    unsigned char c = line[at];
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && at + 1 < line.size() &&
        (static_cast<unsigned char>(line[at + 1]) == 0x85 || static_cast<unsigned char>(line[at + 1]) == 0xA0))
      return 2;
    if (c == 0xE3 && at + 2 < line.size() && static_cast<unsigned char>(line[at + 1]) == 0x80 &&
        static_cast<unsigned char>(line[at + 2]) == 0x80)
      return 3;
    if (c == 0xE2 && at + 2 < line.size()) {
      unsigned char b = line[at + 1], d = line[at + 2];
      if (b == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)) return 3;
      if (b == 0x81 && d == 0x9F) return 3;
    }
    if (c == 0xE1 && at + 2 < line.size() && static_cast<unsigned char>(line[at + 1]) == 0x9A &&
        static_cast<unsigned char>(line[at + 2]) == 0x80)
      return 3;
    return 0;
  };
  // Runs of separators collapse, so no token is empty: "GET /callback?code=x HTTP/1.1\r\n" gives
  // three tokens, with the CR and LF counted as separators.
  while (i < line.size()) {
    size_t n = space_len(i);
    if (n) {
      i += n;
      continue;
    }
    size_t start = i;
    while (i < line.size() && space_len(i) == 0) ++i;
    tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// The keys code, state and error of an application/x-www-form-urlencoded query; the last value wins.
std::map<std::string, std::string> callback_params(std::string_view query) {
  std::map<std::string, std::string> params;
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    auto piece = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    // A last piece without "&" moves start past the end, which stops the loop; an empty query
    // yields one empty piece, which is skipped.
    start = amp == std::string_view::npos ? query.size() + 1 : amp + 1;
    if (piece.empty()) continue;
    size_t eq = piece.find('=');
    // "+" becomes a space before percent-decoding, so a literal plus must arrive as %2B.
    auto decode = [](std::string_view s) {
      std::string plus(s);
      for (auto& c : plus)
        if (c == '+') c = ' ';
      return utf8_lossy(auth::percent_decode(plus));
    };
    std::string key = decode(piece.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : decode(piece.substr(eq + 1));
    if (key == "code" || key == "state" || key == "error") params[key] = value;
  }
  return params;
}

}  // namespace

CallbackRequest parse_callback_request(std::string_view line) {
  if (!is_valid_utf8(line)) return {};
  auto tokens = split_whitespace(line);
  // Fewer than two tokens means there is no target, which makes the line Malformed.
  if (tokens.size() < 2) return {};
  auto url = auth::parse_url("http://localhost" + std::string(tokens[1]));
  if (!url) return {};
  if (url->path != "/callback") return {CallbackRequest::Kind::Other, url->path, {}};
  return {CallbackRequest::Kind::Callback, url->path, callback_params(url->query.value_or(""))};
}

}  // namespace murvex::sso
