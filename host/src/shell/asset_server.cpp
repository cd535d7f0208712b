/*
 * Serves requests on the application's own origin from the embedded asset table: serve_asset
 * resolves the path to a key and returns a plain-text 404 when nothing is stored there. For HTML
 * it adds a content security policy whose script-src directive gains that asset's hashes.
 * is_app_origin tells whether an address lies at or below that origin.
 */
#include "shell/asset_server.hpp"

namespace murvex::shell {

std::string policy_with_hashes(std::string_view policy, const std::vector<std::string>& hashes) {
  std::string extra;
  for (const auto& h : hashes) extra += " " + h;
  std::string out(policy);
  // Find the directive name at the start of the policy or after a ';'.
  std::size_t pos = 0;
  // Walks the directives one ';' at a time; in "default-src x; script-src y " the hashes go after
  // "y", before the trailing spaces.
  while (pos < out.size()) {
    std::size_t start = out.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    std::size_t end = out.find(';', start);
    if (end == std::string::npos) end = out.size();
    std::string_view directive(out.data() + start, end - start);
    if (directive == "script-src" || directive.starts_with("script-src ")) {
      std::size_t last = end;
      while (last > start && out[last - 1] == ' ') --last;
      out.insert(last, extra);
      return out;
    }
    pos = end + 1;
  }
  // With no script-src directive, an empty hash list leaves the policy unchanged; otherwise ";
  // script-src 'self'" plus the hashes is appended.
  if (hashes.empty()) return out;
  if (!out.empty() && out.back() != ';') out += ";";
  if (!out.empty()) out += " ";
  return out + "script-src 'self'" + extra;
}

AssetResponse serve_asset(const config::EmbeddedAssetTable& table, std::string_view policy, std::string_view path) {
  AssetResponse r;
  std::string key = config::resolve_asset_key(table, path);
  auto bytes = table.get(key);
  if (!bytes) {
    r.status = 404;
    r.content_type = "text/plain";
    r.body = "not found";
    return r;
  }
  r.content_type = std::string(config::content_type_for(key));
  r.body = std::move(*bytes);
  if (r.content_type == "text/html") r.content_security_policy = policy_with_hashes(policy, table.csp_hashes(key));
  return r;
}

bool is_app_origin(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  std::string_view rest = uri.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace murvex::shell
