/*
 * Converts bytes to text forms: lower-case hex, Base64 in the standard and URL alphabets, UTF-8
 * checking and repair, and escaping of control characters for logs together with its reverse. The
 * UTF-8 work rests on utf8_sequence, which measures one well-formed sequence. escape and
 * unescape_control_characters share escaped_above_ascii, so an escape is read back only for a code
 * point that the escaper would have written that way.
 */
#include "common/encoding.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>

namespace murvex {
namespace {
constexpr char kHex[] = "0123456789abcdef";
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kB64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Encodes three bytes at a time as four six-bit indices; a tail of one or two bytes gives two or
// three characters, padded to four with '=' when pad is set. For "Ma" (0x4D 0x61), v = 0x4D6100
// splits into 19, 22 and 4, giving "TWE", or "TWE=" when padded.
std::string b64(std::span<const std::uint8_t> in, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  size_t rest = in.size() - i;
  if (rest == 1) {
    std::uint32_t v = in[i] << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (pad) out += "==";
  } else if (rest == 2) {
    std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    if (pad) out += '=';
  }
  return out;
}
}  // namespace

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string hex_lower(std::string_view bytes) {
  return hex_lower(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string base64_encode(std::span<const std::uint8_t> bytes) { return b64(bytes, kB64, true); }
std::string base64url_encode_nopad(std::span<const std::uint8_t> bytes) { return b64(bytes, kB64Url, false); }

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // A reverse table of the alphabet holds -1 for every byte outside it, '=' included.
  std::array<int, 256> value{};
  value.fill(-1);
  for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kB64[i])] = i;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pads = 0;
    for (int k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      // '=' is accepted only in the last group and only in its third or fourth place, and nothing
      // but '=' may follow one, so "QQ==" decodes to one byte while "QQ=A" is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pads;
      } else if (pads > 0 || value[c] < 0) {
        return std::nullopt;
      } else {
        v[k] = value[c];
      }
    }
    std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    // Two pads leave one byte of the group, and one pad leaves two.
    if (pads < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pads < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

namespace {
// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is invalid.
size_t utf8_sequence(std::string_view s, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t len;
  std::uint32_t cp;
  // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 and above would pass
  // U+10FFFF, so both are refused here.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (at(i + k) & 0x3F);
  }
  // Refuses overlong three- and four-byte forms, code points past U+10FFFF and the surrogates: E0
  // 80 80 decodes to 0 and ED A0 80 to U+D800, and both are invalid.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}
}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8_sequence(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // The scan moves one byte at a time, so each byte of a broken sequence gets its own U+FFFD;
      // for example, a truncated E2 82 becomes two.
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8_sequence(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

namespace {

// The code points above ASCII that a log writes as escapes: the C1 controls, the line and paragraph
// separators, and the format characters: bidirectional overrides, isolates and marks, which show a
// line in another order than it was written, and the invisible ones.
bool escaped_above_ascii(UChar32 cp) {
  const int type = u_charType(cp);
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string escape(std::string_view text, bool double_backslashes) {
  std::string out;
  out.reserve(text.size());
  for (std::int64_t i = 0, size = static_cast<std::int64_t>(text.size()); i < size;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // Only the reversible form doubles backslashes; without that, a literal "\n" in the text
      // could not be told apart from an escaped newline.
      if (c == '\\' && double_backslashes) {
        out += "\\\\";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == 0x7F) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const std::int64_t start = i;
    UChar32 cp = 0;
    // U8_NEXT advances i past the sequence, or past the bytes it rejected, setting cp negative in
    // that case.
    U8_NEXT(text.data(), i, size, cp);
    if (cp >= 0 && escaped_above_ascii(cp))
      out += fmt::format("\\u{{{:x}}}", cp);
    else
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

// The value of the hex digits, or nothing when the text is empty or holds anything else.
std::optional<std::uint32_t> hex_value(std::string_view digits) {
  // The digits accumulate in 32 bits, and callers pass at most six, so the value stays below
  // 0x1000000.
  std::uint32_t value = 0;
  if (digits.empty()) return std::nullopt;
  for (char d : digits) {
    const int v = d >= '0' && d <= '9'   ? d - '0'
                  : d >= 'a' && d <= 'f' ? d - 'a' + 10
                  : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                         : -1;
    if (v < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(v);
  }
  return value;
}

}  // namespace

std::string escape_control_characters(std::string_view text) { return escape(text, false); }

std::string escape_control_characters_reversibly(std::string_view text) { return escape(text, true); }

std::string unescape_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const std::string_view rest = text.substr(i + 1);
    const char next = rest.front();
    if (next == '\\' || next == 'n' || next == 'r' || next == 't') {
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\';
      ++i;
      continue;
    }
    if (next == 'x' && rest.size() >= 3) {
      // Only a control byte decodes, so "\x41" stays as written. i += 3 reaches the second digit,
      // and the loop's ++i moves past it.
      if (auto c = hex_value(rest.substr(1, 2)); c && (*c < 0x20 || *c == 0x7F)) {
        out += static_cast<char>(*c);
        i += 3;
        continue;
      }
    }
    if (next == 'u' && rest.size() >= 4 && rest[1] == '{') {
      // At most six digits: the brace is looked for no further.
      const std::size_t close = rest.substr(0, 9).find('}', 2);
      if (close != std::string_view::npos) {
        auto cp = hex_value(rest.substr(2, close - 2));
        if (cp && *cp >= 0x80 && *cp <= 0x10FFFF && escaped_above_ascii(static_cast<UChar32>(*cp))) {
          char utf8[4];
          std::int32_t length = 0;
          U8_APPEND_UNSAFE(utf8, length, *cp);
          out.append(utf8, static_cast<std::size_t>(length));
          // close indexes rest, which starts one past the backslash, so together with the loop's
          // ++i this lands just after the '}'.
          i += close + 1;
          continue;
        }
      }
    }
    // A backslash that starts no recognised escape is kept, and the characters after it are read
    // on the next passes as plain text.
    out += '\\';
  }
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only ASCII letters are folded; bytes above 0x7F must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace murvex
