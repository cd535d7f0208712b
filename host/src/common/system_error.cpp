/*
 * Turns an errno value into the system's wording through strerror.
 */
#include "common/system_error.hpp"

#include <cstring>

namespace murvex {

std::string errno_text(int err) { return std::strerror(err); }

}  // namespace murvex
