// The page the browser shows after the loopback callback: self-contained, fixed texts only.
#pragma once
#include <string>

namespace murvex::sso {

std::string render_result_page(bool success);

}  // namespace murvex::sso
