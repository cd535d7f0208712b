/*
 * Guards outgoing requests. A URL passes only with https and a host that is either the service API
 * host or a subdomain of the service domain. An allowed base is reduced to its origin after its
 * trailing slashes are trimmed.
 */
#include <fmt/format.h>

#include "auth/http.hpp"
#include "auth/url.hpp"
#include "murvex/build_settings.hpp"

namespace murvex::auth {

bool is_allowed_host(std::string_view host) {
  const auto domain = config::kServiceDomain;
  if (host == config::kServiceApiHost) return true;
  // The dot check stops a host that merely ends with the domain's text, without being a subdomain
  // of it, from passing.
  return host.size() > domain.size() + 1 && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

Result<void> ensure_allowed_url(std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed) return fail("非法的请求地址");
  if (parsed->scheme == "https" && is_allowed_host(parsed->host)) return {};
  return fail(fmt::format("出口被拒：仅允许 https 发往 Murvex 域名（{}://{}）", parsed->scheme, parsed->host));
}

Result<std::string> ensure_allowed_origin(std::string_view base) {
  const std::string trimmed = trim_trailing_slashes(base);
  MURVEX_TRY(ensure_allowed_url(trimmed));
  auto origin = parse_origin(trimmed);
  if (!origin) return fail("非法的请求地址");
  return origin->origin();
}

}  // namespace murvex::auth
