#include "auth/secret_key_path.hpp"

#include <string>
#include <vector>

#include "auth/url.hpp"

namespace murvex::auth {

bool is_secret_key_path(std::string_view path) {
  std::string decoded = percent_decode(path);
  for (auto& c : decoded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t i = 0; i <= decoded.size(); ++i) {
    if (i < decoded.size() && decoded[i] != '/') continue;
    std::string seg = decoded.substr(start, i - start);
    start = i + 1;
    seg = seg.substr(0, seg.find(';'));
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(std::move(seg));
  }
  std::string normalised;
  for (auto& s : segments) normalised += "/" + s;
  std::string lower(path);
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  constexpr std::string_view kGuarded = "/account/secretkey";
  return lower.find(kGuarded) != std::string::npos || normalised.find(kGuarded) != std::string::npos;
}

}  // namespace murvex::auth
