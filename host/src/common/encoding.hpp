// Byte encodings shared by every subsystem.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace murvex {

std::string hex_lower(std::span<const std::uint8_t> bytes);
std::string hex_lower(std::string_view bytes);

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64url_encode_nopad(std::span<const std::uint8_t> bytes);
// Standard alphabet with padding; nullopt on any invalid character or length.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// Replaces every invalid UTF-8 sequence with U+FFFD, as a lossy conversion of bytes to text.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// The text with every control character written as an escape ("\n", "\r", "\t", "\x1b", and
// "\u{85}", "\u{2028}", "\u{202e}" for the Unicode controls, line separators and format characters),
// so that outside text written to a line-oriented log stays on its line and reads in the order it
// was written. Everything else, invalid UTF-8 included, is unchanged.
std::string escape_control_characters(std::string_view text);
// The same escapes, with each backslash written "\\" as well, for a log that is read back.
std::string escape_control_characters_reversibly(std::string_view text);
// Gives back the text escape_control_characters_reversibly was given. A backslash that starts no
// escape stays as it is, and an escape stands only for a character the escaper writes so ("\x41" and
// "\u{41}" stay as they are), so that valid UTF-8 stays valid.
std::string unescape_control_characters(std::string_view text);

// Equal but for the case of ASCII letters (header names and the like).
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace murvex
