/*
 * Checks that a dashboard address has this build's configured origin, and builds a sign-in's login
 * page URL from that address.
 */
#include "sso/login_url.hpp"

#include <fmt/format.h>

#include "auth/url.hpp"
#include "murvex/build_settings.hpp"

namespace murvex::sso {

bool is_dashboard_origin(std::string_view dashboard_url) {
  auto given = auth::parse_origin(dashboard_url);
  auto configured = auth::parse_origin(config::kDashboardUrl);
  // Both addresses must parse: an unparsable given or configured address never counts as the
  // dashboard.
  return given && configured && given->origin() == configured->origin();
}

Result<std::string> build_login_url(std::string_view dashboard_url, std::uint16_t callback_port, std::string_view state,
                                    std::string_view challenge) {
  // Trailing slashes go first, so "…/" and "…" both give one "/login"; the redirect is then
  // form-encoded, so its ":" and "/" arrive inside a single app_callback value.
  auto url = auth::parse_url(auth::trim_trailing_slashes(dashboard_url) + "/login");
  if (!url) return fail("拼接登录地址失败：" + url.error());
  const std::string redirect = fmt::format("http://127.0.0.1:{}/callback", callback_port);
  std::string pairs = "app_callback=" + auth::form_urlencode(redirect) + "&state=" + auth::form_urlencode(state) +
                      "&code_challenge=" + auth::form_urlencode(challenge) + "&code_challenge_method=S256";
  url->append_query(pairs);
  return url->href();
}

}  // namespace murvex::sso
