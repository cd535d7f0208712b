// The one API path that hands out secret keys, which the page may not reach through api_request.
#pragma once
#include <string_view>

namespace murvex::auth {

// True when the serialised URL path leads to "/account/secretkey" once escapes are decoded (again
// and again, until none is left), the text folded by Unicode compatibility and case (full-width
// letters are letters), repeated slashes collapsed, ";" parameters and dot segments resolved.
bool is_secret_key_path(std::string_view path);

}  // namespace murvex::auth
