// Failures travel as values holding the user-facing text; fatal programming errors abort.
#pragma once
#include <expected>
#include <string>
#include <string_view>

namespace murvex {

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected<std::string>(std::move(text)); }

// Writes the message to standard error and aborts at once: no unwinding, no exit handlers.
[[noreturn]] void fatal(std::string_view message);

}  // namespace murvex
