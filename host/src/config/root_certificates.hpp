#pragma once
#include <string_view>

namespace murvex::config {
// The built-in trust set as concatenated PEM certificates (the public web roots; development
// builds add the development service's root).
std::string_view root_certificates_pem();
}  // namespace murvex::config
