/*
 * Parses an absolute URL into a Url and writes it back, in the manner of the WHATWG URL Standard.
 * The scheme picks one of three branches: special schemes with a host, file, and any other scheme.
 * Hosts of special schemes are percent-decoded, run through IDNA and, when they end in a number,
 * read as IPv4. Paths are split into segments with dot segments resolved, and each component is
 * percent-encoded by its own set. The Url members rebuild the text from these fields.
 */
#include "auth/url.hpp"

#include <arpa/inet.h>
#include <idn2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/encoding.hpp"

namespace murvex::auth {
namespace {

// Upper-case digits, so every escape this file writes reads like %2F; the decoder accepts either
// case.
constexpr std::string_view kHex = "0123456789ABCDEF";

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lowered(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = lower(c);
  return out;
}

// The default port of each special scheme except file; a port equal to it is dropped from the Url.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}
// Special schemes get a host, "\" as a separator and resolved dot segments; file is special but
// has no default port.
bool is_special(std::string_view scheme) { return default_port(scheme).has_value() || scheme == "file"; }

// The percent-encode sets of the URL rules.
enum class Set { C0, Fragment, Query, SpecialQuery, Path, Userinfo };
// Each set grows on an earlier one: C0 is controls and bytes outside 0x20..0x7E; Fragment adds
// space, ", <, > and `; Query adds space, ", <, > and #; SpecialQuery adds '; Path adds ?, ^, `, {
// and } to Query; Userinfo adds the delimiters. Example: '#' is escaped in a path but kept in a
// fragment.
bool in_set(unsigned char c, Set set) {
  if (c < 0x20 || c > 0x7E) return true;
  if (set == Set::C0) return false;
  if (c == ' ' || c == '"' || c == '<' || c == '>') return true;
  if (set == Set::Fragment) return c == '`';
  if (c == '#') return true;
  if (set == Set::Query) return false;
  if (set == Set::SpecialQuery) return c == '\'';
  if (c == '?' || c == '^' || c == '`' || c == '{' || c == '}') return true;
  if (set == Set::Path) return false;
  return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '|';
}
// Each byte in the set becomes %XY from its two nibbles; a space (0x20) in a path becomes %20, and
// the UTF-8 bytes of a letter are escaped one by one.
std::string encode(std::string_view s, Set set) {
  std::string out;
  for (unsigned char c : s) {
    if (in_set(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool forbidden_host_char(unsigned char c) {
  switch (c) {
    case 0:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}
// A domain also refuses controls, DEL and any '%' still left after one round of decoding, as from
// "%2525".
bool forbidden_domain_char(unsigned char c) { return forbidden_host_char(c) || c < 0x20 || c == '%' || c == 0x7F; }

// Always answers at least one part and keeps empty ones: "a..b" gives a, "", b, and "" gives one
// empty part.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t i = s.find(sep, start);
    parts.push_back(s.substr(start, i == std::string_view::npos ? std::string_view::npos : i - start));
    if (i == std::string_view::npos) return parts;
    start = i + 1;
  }
}

// Only the last label decides, after one empty label left by a final dot is dropped: "example.1"
// and "a.0x1f." count as numbers, "1.example" does not.
bool ends_in_number(std::string_view domain) {
  auto labels = split(domain, '.');
  if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
  auto last = labels.back();
  if (last.empty()) return false;
  bool digits = true;
  for (char c : last) digits = digits && is_digit(c);
  if (digits) return true;
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    for (char c : last.substr(2))
      if (!is_hex(c)) return false;
    return true;
  }
  return false;
}

// Each part is decimal, octal after a leading 0, or hex after 0x; all but the last must be at most
// 255, and the last fills the remaining bytes. Example: "0x7f.1" gives 127 and 1; with two parts
// the limit is 2^24, and ip = 1 + (127 << 24), written 127.0.0.1.
Result<std::string> parse_ipv4(std::string_view text) {
  auto parts = split(text, '.');
  // One final dot is allowed: "1.2.3.4." parses as four parts.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.size() > 4) return fail("IPv4 地址段过多");
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    if (part.empty()) return fail("IPv4 地址段为空");
    int radix = 10;
    // "0x" alone is read as 0, and "08" fails because 8 is not an octal digit.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
      radix = 16;
      part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
      radix = 8;
      part.remove_prefix(1);
    }
    std::uint64_t n = 0;
    for (char c : part) {
      int d = is_digit(c)              ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : 99;
      if (d >= radix) return fail("IPv4 地址段无效");
      n = n * radix + d;
      if (n > 0xFFFFFFFFull) n = 0x100000000ull;  // too large either way
    }
    numbers.push_back(n);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return fail("IPv4 地址段超出范围");
  // With n parts the last covers 5 - n bytes: a single part may reach 2^32 - 1, the last of four
  // only 255.
  std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return fail("IPv4 地址超出范围");
  std::uint64_t ip = numbers.back();
  // Earlier parts fill the top bytes in order, part i at bit 24 - 8i.
  for (size_t i = 0; i + 1 < numbers.size(); ++i) ip += numbers[i] << (8 * (3 - i));
  return std::to_string((ip >> 24) & 255) + "." + std::to_string((ip >> 16) & 255) + "." +
         std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255);
}

// inet_pton checks the text and yields 16 bytes; the address is then written again in shortest
// form, hex pieces without leading zeros, so 2001:0db8:0:0:0:0:0:1 becomes [2001:db8::1].
Result<std::string> parse_ipv6(std::string_view inner) {
  std::array<std::uint8_t, 16> bytes{};
  if (inet_pton(AF_INET6, std::string(inner).c_str(), bytes.data()) != 1) return fail("IPv6 地址无效");
  std::array<unsigned, 8> pieces{};
  for (int i = 0; i < 8; ++i) pieces[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
  // The first longest run of two or more zero pieces is compressed.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    // Strict > keeps the earlier run when two are equally long.
    if (j - i > best_len) best = i, best_len = j - i;
    i = j;
  }
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      // At the start the run needs "::"; elsewhere the ':' already written after the previous
      // piece supplies one, so [1::] and [2001:db8::1] come out right.
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "%x", pieces[i]);
    out += buf;
    if (i != 7) out += ':';
  }
  return out + "]";
}

// The host of a special URL: IPv6 in brackets, IPv4, or a domain in its ASCII form.
Result<std::string> parse_special_host(std::string_view text) {
  // Only a host that starts with '[' is IPv6; the text between the brackets goes to inet_pton.
  if (text.starts_with('[')) {
    if (!text.ends_with(']')) return fail("IPv6 地址缺少 ]");
    return parse_ipv6(text.substr(1, text.size() - 2));
  }
  // Escapes are decoded before any other check, so "%41" ends as "a", and the decoded text must be
  // UTF-8.
  std::string decoded = percent_decode(text);
  if (!is_valid_utf8(decoded)) return fail("主机名不是有效的 UTF-8");
  bool needs_idna = false;
  for (unsigned char c : decoded) needs_idna = needs_idna || c >= 0x80;
  // A label already in punycode form ("xn--" in any case) also goes through libidn2 rather than
  // only being lower-cased.
  for (auto label : split(decoded, '.')) needs_idna = needs_idna || lowered(label.substr(0, 4)) == "xn--";
  std::string ascii;
  if (needs_idna) {
    char* out = nullptr;
    // The input is NFC-normalised and mapped by the nontransitional rules, so ß stays ß rather
    // than becoming ss; libidn2 allocates the answer, freed once copied.
    int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(decoded.c_str()),
                            reinterpret_cast<std::uint8_t**>(&out), IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    if (rc != IDN2_OK) return fail(std::string("国际化域名无效：") + idn2_strerror(rc));
    ascii = lowered(out);
    idn2_free(out);
  } else {
    ascii = lowered(decoded);
  }
  // The checks run on the ASCII result, so a character that appears only through decoding or IDNA
  // is still refused.
  if (ascii.empty()) return fail("主机名为空");
  for (unsigned char c : ascii)
    if (forbidden_domain_char(c)) return fail("主机名含有不允许的字符");
  if (ends_in_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

// Hosts of non-special schemes are not decoded or lower-cased; after the forbidden check only
// controls and non-ASCII bytes are escaped.
Result<std::string> parse_opaque_host(std::string_view text) {
  if (text.starts_with('[')) {
    if (!text.ends_with(']')) return fail("IPv6 地址缺少 ]");
    return parse_ipv6(text.substr(1, text.size() - 2));
  }
  for (unsigned char c : text)
    if (forbidden_host_char(c)) return fail("主机名含有不允许的字符");
  return encode(text, Set::C0);
}

Result<std::optional<std::uint16_t>> parse_port(std::string_view text, std::string_view scheme) {
  if (text.empty()) return std::optional<std::uint16_t>();
  unsigned long n = 0;
  for (char c : text) {
    if (!is_digit(c)) return fail("端口无效");
    n = n * 10 + (c - '0');
    if (n > 65535) return fail("端口超出范围");
  }
  auto port = static_cast<std::uint16_t>(n);
  if (default_port(scheme) == port) return std::optional<std::uint16_t>();
  return std::optional<std::uint16_t>(port);
}

// Segments are compared after encoding, so the escaped forms "%2e" and "%2E" count as dots as
// well.
bool is_single_dot(std::string_view seg) { return seg == "." || lowered(seg) == "%2e"; }
bool is_double_dot(std::string_view seg) {
  auto s = lowered(seg);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// The path of a special URL: "\" counts as "/", dot segments are resolved.
std::string parse_special_path(std::string_view text) {
  // One leading separator is dropped because each kept segment is written back with a '/' before
  // it.
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) text.remove_prefix(1);
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t i = 0;; ++i) {
    bool end = i == text.size();
    if (!end && text[i] != '/' && text[i] != '\\') continue;
    std::string seg = encode(text.substr(start, i - start), Set::Path);
    // A ".." at the end, as in "/a/b/..", leaves an empty last segment so the result is "/a/"
    // rather than "/a"; a final "." does the same. At the root ".." removes nothing.
    if (is_double_dot(seg)) {
      if (!segments.empty()) segments.pop_back();
      if (end) segments.emplace_back();
    } else if (is_single_dot(seg)) {
      if (end) segments.emplace_back();
    } else {
      segments.push_back(std::move(seg));
    }
    if (end) break;
    start = i + 1;
  }
  std::string out;
  for (auto& s : segments) out += "/" + s;
  return out.empty() ? "/" : out;
}

}  // namespace

// Writes "//" and the authority only when the URL has one, user-info only when name or password is
// non-empty, then path and query; the fragment is left to href.
std::string Url::href_without_fragment() const {
  std::string out = scheme + ":";
  if (has_authority) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out += ':';
        out += password;
      }
      out += "@";
    }
    out += host;
    if (port) {
      out += ':';
      out += std::to_string(*port);
    }
  }
  out += path;
  if (query) {
    out += '?';
    out += *query;
  }
  return out;
}

// Scheme, host and any non-default port; user-info, path and query never enter it.
std::string Url::origin() const {
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

std::string Url::href() const { return fragment ? href_without_fragment() + "#" + *fragment : href_without_fragment(); }

void Url::append_query(std::string_view pairs) {
  // New pairs join an existing non-empty query with '&'; an absent or empty query is replaced.
  query = query && !query->empty() ? *query + "&" + std::string(pairs) : std::string(pairs);
}

// Only '%' followed by two hex digits is decoded; a lone '%' or "%zz" stays as it is, so "%2f%"
// gives "/%". One pass only: "%252f" gives "%2f".
std::string percent_decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string trim_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return std::string(text);
}

// Trailing slashes are cut before parsing; what is left must have a host, no user-info, query or
// fragment, and a path of at most "/".
std::optional<Url> parse_origin(std::string_view base) {
  auto url = parse_url(trim_trailing_slashes(base));
  if (!url || !url->has_authority || url->host.empty()) return std::nullopt;
  if (!url->username.empty() || !url->password.empty() || url->query || url->fragment) return std::nullopt;
  if (!url->path.empty() && url->path != "/") return std::nullopt;
  return std::move(*url);
}

// Keeps letters, digits and *-._, turns space into '+', and escapes every other byte as upper-case
// %XY: "a b&c" gives "a+b%26c".
std::string form_urlencode(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (is_alpha(c) || is_digit(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Result<Url> parse_url(std::string_view input) {
  // Leading and trailing C0 controls and spaces are dropped, tabs and line breaks anywhere.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  // The scheme must start with a letter and end at ':'; the rest then takes one of three branches
  // by scheme.
  std::string s;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') s += c;
  // UTF-8 is checked on the whole input after tabs and line breaks are dropped.
  if (!is_valid_utf8(s)) return fail("不是有效的 UTF-8");

  Url url;
  size_t i = 0;
  if (s.empty() || !is_alpha(s[0])) return fail("不是绝对 URL");
  while (i < s.size() && (is_alpha(s[i]) || is_digit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
  // Input such as "example.com/x", with no ':' after the scheme characters, is refused rather than
  // read as relative.
  if (i == s.size() || s[i] != ':') return fail("不是绝对 URL");
  url.scheme = lowered(std::string_view(s).substr(0, i));
  std::string_view rest = std::string_view(s).substr(i + 1);
  bool special = is_special(url.scheme);

  // Takes the authority off the front of rest, leaving rest at the first '/', '?', '#' or, for
  // special schemes, '\'.
  auto take_authority = [&](bool backslash_ends) {
    size_t end = 0;
    while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#' &&
           !(backslash_ends && rest[end] == '\\'))
      ++end;
    auto authority = rest.substr(0, end);
    rest.remove_prefix(end);
    return authority;
  };
  // The fragment is cut at the first '#', then the query at the first '?' before it, so a '?'
  // inside a fragment stays in the fragment.
  auto split_query_fragment = [&](std::string_view& path_part, Set query_set) {
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
      url.fragment = encode(rest.substr(hash + 1), Set::Fragment);
      rest = rest.substr(0, hash);
    }
    size_t q = rest.find('?');
    if (q != std::string_view::npos) {
      url.query = encode(rest.substr(q + 1), query_set);
      rest = rest.substr(0, q);
    }
    path_part = rest;
  };

  // Any number of slashes or backslashes may come before the host of a special URL, so
  // "https:example.com" and "https:\\example.com" both name example.com.
  if (special && url.scheme != "file") {
    while (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) rest.remove_prefix(1);
    auto authority = take_authority(true);
    url.has_authority = true;
    // The last '@' ends the user-info, so an '@' inside a password stays in it; the first ':' of
    // the user-info divides name from password.
    size_t at = authority.rfind('@');
    std::string_view hostport = authority;
    if (at != std::string_view::npos) {
      auto userinfo = authority.substr(0, at);
      hostport = authority.substr(at + 1);
      size_t colon = userinfo.find(':');
      url.username = encode(userinfo.substr(0, colon), Set::Userinfo);
      if (colon != std::string_view::npos) url.password = encode(userinfo.substr(colon + 1), Set::Userinfo);
    }
    std::string_view host_text = hostport, port_text;
    // After a bracketed IPv6 host only ':' and a port may follow.
    if (hostport.starts_with('[')) {
      size_t close = hostport.find(']');
      if (close == std::string_view::npos) return fail("IPv6 地址缺少 ]");
      host_text = hostport.substr(0, close + 1);
      auto after = hostport.substr(close + 1);
      if (!after.empty() && after[0] != ':') return fail("IPv6 地址后有多余字符");
      if (!after.empty()) port_text = after.substr(1);
    } else {
      // For any other host the first ':' starts the port.
      size_t colon = hostport.find(':');
      if (colon != std::string_view::npos) {
        host_text = hostport.substr(0, colon);
        port_text = hostport.substr(colon + 1);
      }
    }
    // An empty host fails even when user-info or a port is present.
    if (host_text.empty()) return fail("缺少主机名");
    auto host = parse_special_host(host_text);
    MURVEX_TRY(host);
    url.host = *host;
    auto port = parse_port(port_text, url.scheme);
    MURVEX_TRY(port);
    url.port = *port;
    std::string_view path_part;
    split_query_fragment(path_part, Set::SpecialQuery);
    url.path = parse_special_path(path_part);
    return url;
  }

  if (url.scheme == "file") {
    // A file URL has a host only after two separators, and the host "localhost" is stored as none.
    if (rest.starts_with("//") || rest.starts_with("\\\\") || rest.starts_with("/\\") || rest.starts_with("\\/")) {
      rest.remove_prefix(2);
      url.has_authority = true;
      auto host_text = take_authority(true);
      if (!host_text.empty()) {
        auto host = parse_special_host(host_text);
        MURVEX_TRY(host);
        if (*host != "localhost") url.host = *host;
      }
    }
    std::string_view path_part;
    split_query_fragment(path_part, Set::Query);
    url.path = parse_special_path(path_part);
    return url;
  }

  // Any other scheme: an authority only after "//", otherwise an opaque path without a host.
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    url.has_authority = true;
    auto authority = take_authority(false);
    size_t at = authority.rfind('@');
    std::string_view hostport = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (at != std::string_view::npos) {
      auto userinfo = authority.substr(0, at);
      size_t colon = userinfo.find(':');
      url.username = encode(userinfo.substr(0, colon), Set::Userinfo);
      if (colon != std::string_view::npos) url.password = encode(userinfo.substr(colon + 1), Set::Userinfo);
    }
    std::string_view host_text = hostport, port_text;
    // close is 0 for a host without '[', so the port search starts at the front; for a bracketed
    // host it starts at ']' so the colons inside the address are skipped.
    size_t close = hostport.starts_with('[') ? hostport.find(']') : 0;
    if (close == std::string_view::npos) return fail("IPv6 地址缺少 ]");
    size_t colon = hostport.find(':', close);
    if (colon != std::string_view::npos) {
      host_text = hostport.substr(0, colon);
      port_text = hostport.substr(colon + 1);
    }
    if (!host_text.empty()) {
      auto host = parse_opaque_host(host_text);
      MURVEX_TRY(host);
      url.host = *host;
    } else if (!port_text.empty() || at != std::string_view::npos) {
      return fail("缺少主机名");
    }
    auto port = parse_port(port_text, url.scheme);
    MURVEX_TRY(port);
    url.port = *port;
  }
  std::string_view path_part;
  split_query_fragment(path_part, Set::Query);
  // A path after an authority is encoded with the Path set; an opaque path has only controls and
  // non-ASCII bytes escaped.
  url.path = encode(path_part, url.has_authority ? Set::Path : Set::C0);
  return url;
}

}  // namespace murvex::auth
