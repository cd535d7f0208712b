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

}  // namespace
}  // namespace murvex
