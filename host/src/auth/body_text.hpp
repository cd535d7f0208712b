// A response body as text, decoded by the charset its Content-Type names.
#pragma once
#include <string>
#include <string_view>

namespace murvex::auth {

// The charset parameter of a Content-Type value, lower-cased; "" when it names none.
std::string content_type_charset(std::string_view content_type);
// UTF-8 text of the body: by the named charset, UTF-8 when none is named or it is unknown;
// bytes that do not decode become U+FFFD.
std::string decode_body_text(std::string_view body, std::string_view content_type);

}  // namespace murvex::auth
