// Text helpers of the tunnel engine: Unicode white space trimming of UTF-8 text.
#pragma once
#include <string>
#include <string_view>

namespace murvex::frpc {

// Removes Unicode White_Space characters (which include CR, LF, tab, NBSP, U+3000) from the ends.
std::string_view trim_space(std::string_view s);
std::string_view trim_space_end(std::string_view s);

}  // namespace murvex::frpc
