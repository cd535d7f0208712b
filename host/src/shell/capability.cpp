#include "shell/capability.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace murvex::shell {

bool command_allowed(const config::AppConfig& config, std::string_view name, std::string_view window_label,
                     bool local_page) {
  if (!local_page) return false;
  if (std::ranges::find(config.capability_windows, window_label) == config.capability_windows.end()) return false;
  return std::ranges::find(config.allowed_commands, name) != config.allowed_commands.end();
}

namespace {

// A pattern is a literal text with "*" standing for any run of characters. Letters compare without
// regard to ASCII case throughout the address, not only in its scheme.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  auto eq = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && eq(pattern[p], text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool opener_allows(const config::AppConfig& config, std::string_view url) {
  // Control characters and spaces never belong in an address handed to the system's handler.
  if (std::ranges::any_of(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) return false;
  return std::ranges::any_of(config.opener_scope, [&](const std::string& pattern) { return glob_match(pattern, url); });
}

}  // namespace murvex::shell
