// The text of an errno value, as the system words it.
#pragma once
#include <string>

namespace murvex {

std::string errno_text(int err);

}  // namespace murvex
