// Digests and the operating system's random bytes.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace murvex {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
// Fills the buffer from the operating system's random source; aborts when that fails.
void random_bytes(std::span<std::uint8_t> out);

}  // namespace murvex
