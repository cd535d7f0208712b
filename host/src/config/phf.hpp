// The perfect hash shared by the build-time asset generator and the lookup at run time:
// one 64-bit hash of the key picks a bucket, whose displacement pair picks the slot.
#pragma once
#include <cstdint>
#include <string_view>

namespace murvex::config::phf {

struct Hashes {
  std::uint32_t g, f1, f2;
};

inline std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

inline Hashes hash(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  std::uint64_t a = mix(h), b = mix(h ^ 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b) | 1u};
}

inline std::uint32_t slot(const Hashes& h, std::uint32_t d1, std::uint32_t d2, std::uint32_t len) {
  return static_cast<std::uint32_t>((std::uint64_t{h.f1} + std::uint64_t{d1} * h.f2 + d2) % len);
}

}  // namespace murvex::config::phf
