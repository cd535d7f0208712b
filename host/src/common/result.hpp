// Failures travel as values holding the user-facing text; fatal programming errors abort.
#pragma once
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace murvex {

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected<std::string>(std::move(text)); }

// Error propagation inside a function that returns a Result of any type. MURVEX_TRY(r): when the
// Result r (evaluated once) holds an error, the function returns that error. MURVEX_TRY_VALUE(var, r):
// the same, and otherwise declares var holding r's value.
#define MURVEX_TRY(r)                                                                                  \
  do {                                                                                                 \
    if (auto&& murvex_try_ = (r); !murvex_try_) return ::murvex::fail(std::move(murvex_try_).error()); \
  } while (false)
#define MURVEX_TRY_VALUE(var, r)                                               \
  auto&& var##_result_ = (r);                                                  \
  if (!var##_result_) return ::murvex::fail(std::move(var##_result_).error()); \
  auto var = std::move(*var##_result_)

// Writes the message to standard error and aborts at once: no unwinding, no exit handlers.
[[noreturn]] void fatal(std::string_view message);

}  // namespace murvex
