#include "frpc/text.hpp"

#include <cstdint>

namespace murvex::frpc {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The length of a white space character at the start of s, or 0.
std::size_t space_at_start(std::string_view s) {
  if (s.empty()) return 0;
  auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return is_white_space(b) ? 1 : 0;
  std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (n == 0 || n > s.size()) return 0;
  char32_t c = b & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    auto t = static_cast<unsigned char>(s[i]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  return is_white_space(c) ? n : 0;
}

// The length of a white space character at the end of s, or 0.
std::size_t space_at_end(std::string_view s) {
  for (std::size_t n = 1; n <= 4 && n <= s.size(); ++n) {
    auto b = static_cast<unsigned char>(s[s.size() - n]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back for the lead
    return space_at_start(s.substr(s.size() - n)) == n ? n : 0;
  }
  return 0;
}

}  // namespace

std::string_view trim_space_end(std::string_view s) {
  while (std::size_t n = space_at_end(s)) s.remove_suffix(n);
  return s;
}

std::string_view trim_space(std::string_view s) {
  while (std::size_t n = space_at_start(s)) s.remove_prefix(n);
  return trim_space_end(s);
}

}  // namespace murvex::frpc
