#include "common/result.hpp"

#include <unistd.h>

#include <cstdlib>

namespace murvex {

void fatal(std::string_view message) {
  std::string line(message);
  line.push_back('\n');
  // write(2) rather than stdio: nothing buffered, nothing that could take a lock.
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(2, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  std::abort();
}

}  // namespace murvex
