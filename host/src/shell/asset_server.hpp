// Serving the embedded page from the application's own scheme (murvex://localhost/…).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/assets.hpp"

namespace murvex::shell {

inline constexpr std::string_view kAppScheme = "murvex";
inline constexpr std::string_view kAppOrigin = "murvex://localhost";

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::optional<std::string> content_security_policy;  // HTML only
};

// The policy with the hashes appended to its script-src directive (one is added when it has none).
std::string policy_with_hashes(std::string_view policy, const std::vector<std::string>& hashes);

// The response for a request path of the app's origin.
AssetResponse serve_asset(const config::EmbeddedAssetTable& table, std::string_view policy, std::string_view path);

// True for murvex://localhost and any address below it; nothing else is the application's origin.
bool is_app_origin(std::string_view uri);

}  // namespace murvex::shell
