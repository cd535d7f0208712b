// The dashboard's login page address of one sign-in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace murvex::sso {

// True when the address is the dashboard's origin that this build signs in at (trailing "/" aside):
// a sign-in's values go to no other place.
bool is_dashboard_origin(std::string_view dashboard_url);

// "{dashboard}/login" with app_callback, state, code_challenge and code_challenge_method "S256"
// appended to its query, form-encoded; "拼接登录地址失败：{}" when it is not a URL.
Result<std::string> build_login_url(std::string_view dashboard_url, std::uint16_t callback_port, std::string_view state,
                                    std::string_view challenge);

}  // namespace murvex::sso
