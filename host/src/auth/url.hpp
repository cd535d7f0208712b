// Absolute URLs parsed by the WHATWG URL rules, for the shapes the page and the host use.
// Input that these rules would read differently from another parser, or that this parser does
// not cover, is refused rather than guessed at.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace murvex::auth {

struct Url {
  std::string scheme;                   // lower-case, without ":"
  bool has_authority = false;           // "//" and an authority follow the scheme
  std::string username;                 // percent-encoded as serialised
  std::string password;                 // percent-encoded as serialised
  std::string host;                     // serialised host: lower-case ASCII domain, dotted IPv4, "[v6]"; "" when none
  std::optional<std::uint16_t> port;    // absent when none or the scheme's default
  std::string path;                     // serialised path ("/" at least for http and https)
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The serialisation without the fragment: what goes on the wire.
  std::string href_without_fragment() const;
  // The whole serialisation, fragment included.
  std::string href() const;
  // Appends form-encoded pairs ("a=1&b=2") to the query, after an "&" when it holds some already.
  void append_query(std::string_view pairs);
  // "scheme://host[:port]" of a URL with an authority.
  std::string origin() const;
};

// The parser's failure text is technical (for logs and composed messages).
Result<Url> parse_url(std::string_view input);

// application/x-www-form-urlencoded serialisation of one name or value.
std::string form_urlencode(std::string_view text);
// Every trailing "/" removed (a base address before a path is appended).
std::string trim_trailing_slashes(std::string_view text);
// A base address that is an origin and nothing more, trailing "/" aside: parsed, with an authority,
// and without user-info, a path, a query or a fragment (an empty "?" or "#" counts). Paths are then
// appended to the origin's serialisation, never to the text as given.
std::optional<Url> parse_origin(std::string_view base);
// Percent-decodes bytes; malformed escapes stay as they are.
std::string percent_decode(std::string_view text);

}  // namespace murvex::auth
