/*
 * Computes SHA-256 through the OpenSSL table, which is loaded on demand, and fills buffers from
 * getrandom; both abort the process rather than return a failure.
 */
#include "common/crypto.hpp"

#include <sys/random.h>

#include <cerrno>

#include "common/openssl_library.hpp"
#include "common/result.hpp"

namespace murvex {

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
  auto lib = openssl::load();
  if (!lib) fatal("SHA-256 digest failed: " + lib.error());
  std::array<std::uint8_t, 32> out{};
  unsigned int len = 0;
  if ((*lib)->digest(bytes.data(), bytes.size(), out.data(), &len, (*lib)->sha256(), nullptr) != 1 || len != 32)
    fatal("SHA-256 digest failed");
  return out;
}

void random_bytes(std::span<std::uint8_t> out) {
  size_t filled = 0;
  while (filled < out.size()) {
    // The call may return fewer bytes than asked, so the loop continues from where it stopped, and
    // an interrupted call is retried.
    ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      fatal("getrandom failed");
    }
    filled += static_cast<size_t>(n);
  }
}

}  // namespace murvex
