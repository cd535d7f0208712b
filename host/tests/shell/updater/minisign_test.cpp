#include "shell/updater/minisign.hpp"

#include <gtest/gtest.h>

#include "updater_fixtures.hpp"

namespace murvex::shell::updater {
namespace {
using namespace testing;

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = make_key_pair(dir_.path(), "release");
    other_ = make_key_pair(dir_.path(), "other");
    file_ = dir_.path() / "update.tar.gz";
    write_file(file_, data_);
  }

  Result<void> check(std::string_view data, std::string_view sig_text, std::string_view key_text) {
    auto key = parse_minisign_public_key(key_text);
    MURVEX_TRY(key);
    auto sig = parse_minisign_signature(sig_text);
    MURVEX_TRY(sig);
    return verify_minisign(data, *sig, *key);
  }

  static std::string line_of(const std::string& sig, int index) {
    std::stringstream ss(sig);
    std::string l;
    for (int i = 0; i <= index; ++i) std::getline(ss, l);
    return l;
  }

  // Replaces line `index` (0-based) of a signature file.
  static std::string with_line(const std::string& sig, int index, const std::string& line) {
    std::vector<std::string> lines;
    std::stringstream ss(sig);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    lines.at(index) = line;
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }

  ScratchDir dir_;
  KeyPair key_, other_;
  fs::path file_;
  std::string data_ = std::string(100000, 'x') + "murvex update payload";
};

TEST_F(Minisign, GoodSignaturesOfBothAlgorithmsPassWithEveryKeyForm) {
  std::string key_file = read_file(key_.pub);
  std::string key_line = key_file.substr(key_file.find('\n') + 1);
  for (bool legacy : {true, false}) {
    std::string sig = sign(key_, file_, legacy);
    EXPECT_EQ(parse_minisign_signature(sig)->prehashed, !legacy);
    for (const std::string& key_text : {key_.config_text(), key_file, key_line}) {
      auto ok = check(data_, sig, key_text);
      EXPECT_TRUE(ok) << (legacy ? "Ed" : "ED") << " with key form " << key_text << ": " << ok.error();
    }
  }
}

TEST_F(Minisign, EveryAlteredPieceFails) {
  for (bool legacy : {true, false}) {
    std::string sig = sign(key_, file_, legacy);
    auto raw = parse_minisign_signature(sig);
    ASSERT_TRUE(raw);
    std::string flipped = data_;
    flipped[flipped.size() / 2] ^= 0x01;
    // The signature line re-encoded with another key id.
    auto sig_bytes = *base64_decode(line_of(sig, 1));
    sig_bytes[2] ^= 0xff;
    std::string other_id = with_line(sig, 1, base64_encode(sig_bytes));
    std::string other_key_sig = sign(other_, file_, legacy);

    struct Case {
      std::string data, sig, key, expected;
    } cases[] = {
        {flipped, sig, key_.config_text(), "签名无效"},
        {data_ + "!", sig, key_.config_text(), "签名无效"},
        {data_, other_id, key_.config_text(), "签名与更新公钥不匹配"},
        {data_, other_key_sig, key_.config_text(), "签名与更新公钥不匹配"},
        {data_, sig, other_.config_text(), "签名与更新公钥不匹配"},
        {data_, with_line(sig, 2, "trusted comment: timestamp:1\tfile:evil.tar.gz"), key_.config_text(),
         "可信注释的签名无效"},
        {data_, with_line(sig, 1, "RUR@@not-base64@@"), key_.config_text(), "签名格式无效"},
        {data_, with_line(sig, 3, "AAAA"), key_.config_text(), "签名格式无效"},
        {data_, "untrusted comment: x\n", key_.config_text(), "签名格式无效"},
        {data_, sig, "", "更新公钥无效"},
        {data_, sig, "   \n", "更新公钥无效"},
        {data_, sig, "RWQ4bXVydmV4LXJlbGVhc2Uta2V5LXYyLWVkMjU1MTktcHVibGljLWtleS1iYXNlNjQhIQ==", "更新公钥无效"},
        {data_, sig, b64("untrusted comment: minisign public key\nnot a key\n"), "更新公钥无效"},
        {data_, sig, "%%%", "更新公钥无效"},
    };
    for (const auto& c : cases) {
      auto result = check(c.data, c.sig, c.key);
      ASSERT_FALSE(result) << (legacy ? "Ed: " : "ED: ") << c.expected;
      EXPECT_EQ(result.error(), c.expected) << (legacy ? "Ed" : "ED");
    }
  }
}

}  // namespace
}  // namespace murvex::shell::updater
