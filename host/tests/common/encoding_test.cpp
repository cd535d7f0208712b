#include "common/encoding.hpp"

#include <gtest/gtest.h>

#include "common/crypto.hpp"

namespace murvex {
namespace {

TEST(Encoding, HexAndDigest) {
  EXPECT_EQ(hex_lower(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex_lower(std::string_view("\x00\xff", 2)), "00ff");
}

TEST(Encoding, Base64RoundTripAndRejects) {
  const std::string text = "any carnal pleas";
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(base64_encode(bytes), "YW55IGNhcm5hbCBwbGVhcw==");
  EXPECT_EQ(base64url_encode_nopad(bytes), "YW55IGNhcm5hbCBwbGVhcw");
  auto back = base64_decode("YW55IGNhcm5hbCBwbGVhcw==");
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(back->begin(), back->end()), text);
  for (const char* bad : {"YW5", "YW5=YW55", "Y===", "YW55!A==", "=AAA"}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

TEST(Encoding, Utf8Lossy) {
  EXPECT_EQ(utf8_lossy("ok \xe4\xb8\xad"), "ok \xe4\xb8\xad");
  EXPECT_EQ(utf8_lossy("a\xff"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf8_lossy("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));
  EXPECT_TRUE(is_valid_utf8("\xf0\x9f\x98\x80"));
}

TEST(Encoding, ControlCharactersAreEscapedForOneLineLogs) {
  EXPECT_EQ(escape_control_characters("ok\nfake [ERROR] line\r\tend"), "ok\\nfake [ERROR] line\\r\\tend");
  EXPECT_EQ(escape_control_characters("\x1b[31mred\x7f\x01"), "\\x1b[31mred\\x7f\\x01");
  EXPECT_EQ(escape_control_characters("a\xC2\x85"
                                      "b\xE2\x80\xA8"
                                      "c\xE2\x80\xA9"),
            "a\\u{85}b\\u{2028}c\\u{2029}");
  EXPECT_EQ(escape_control_characters("中文 ü \xFF"), "中文 ü \xFF") << "text and stray bytes pass unchanged";
}

// Bidirectional overrides, embeddings, isolates and marks make a log line display in another order
// than it was written ("[frpc] 失败 exe.txt" shown as "[frpc] 失败 txt.exe"); other format characters
// hide text. They are written as escapes; visible text, combining marks and emoji stay as they are.
TEST(Encoding, FormatCharactersAreEscapedSoALineReadsAsWritten) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\u202Eb", "a\\u{202e}b"},
      {"\u202A\u202B\u202C\u202D", "\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
      {"\u2066\u2067\u2068\u2069", "\\u{2066}\\u{2067}\\u{2068}\\u{2069}"},
      {"\u200E\u200F\u061C", "\\u{200e}\\u{200f}\\u{61c}"},
      {"zero\u200Bwidth\uFEFF\u00AD", "zero\\u{200b}width\\u{feff}\\u{ad}"},
      {"tag\U000E0041", "tag\\u{e0041}"},
      {"e\u0301 \U0001F600 \u0627\u0644 中", "e\u0301 \U0001F600 \u0627\u0644 中"},
      {"\xE2\x80", "\xE2\x80"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(escape_control_characters(text), escaped) << escaped;
}

// The tunnel logs' form of the same escapes is read back: every message comes back exactly, and text
// that looks like an escape is kept apart from one.
TEST(Encoding, ReversibleEscapesGiveTheTextBack) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\\b\\", "a\\\\b\\\\"},
      {"\\u{85}\u0085\\x01\x01\\t\t", "\\\\u{85}\\u{85}\\\\x01\\x01\\\\t\\t"},
      {"\u202E\u2066\u200B\U000E0041", "\\u{202e}\\u{2066}\\u{200b}\\u{e0041}"},
      {"中文 é \xFF\\", "中文 é \xFF\\\\"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) {
    EXPECT_EQ(escape_control_characters_reversibly(text), escaped);
    EXPECT_EQ(unescape_control_characters(escaped), text) << escaped;
  }
  // Escapes the writer never makes stay as they stand.
  for (std::string text :
       {"\\", "\\x41", "\\x4", "\\u{41}", "\\u{d800}", "\\u{110000}", "\\u{0000085}", "\\u{85", "\\u{}", "\\q"})
    EXPECT_EQ(unescape_control_characters(text), text);
  EXPECT_EQ(unescape_control_characters("\\u{85}\\u{0085}\\U{85}\\X1B\\x1B"), "\u0085\u0085\\U{85}\\X1B\x1b");
}

}  // namespace
}  // namespace murvex
