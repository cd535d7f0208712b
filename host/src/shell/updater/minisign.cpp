/*
 * Parses minisign public keys and signature files and checks data against them with Ed25519
 * through the OpenSSL functions that openssl::load returns. Key and signature text is split by
 * lines_of and trim. parse_minisign_public_key decides which of the accepted key forms it was
 * given and hands the key line to parse_key_line. verify_minisign compares key ids, then verifies
 * the signature over the data (or over its BLAKE2b-512 digest when prehashed), then the global
 * signature over the raw signature bytes followed by the trusted comment.
 */
#include "shell/updater/minisign.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/encoding.hpp"
#include "common/openssl_library.hpp"

namespace murvex::shell::updater {
namespace {

// Only space, tab, CR and LF are stripped, from both ends; all-whitespace input becomes an empty
// view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Splits on LF and drops one trailing CR per line; a final newline adds no empty entry, but blank
// lines in the middle stay, e.g. "a\r\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space is part of the prefix, so the substr in parse_minisign_signature also removes
// it; a line with no space after the colon is refused.
constexpr std::string_view kTrusted = "trusted comment: ";

Result<MinisignPublicKey> parse_key_line(std::string_view line) {
  auto raw = base64_decode(trim(line));
  // 42 bytes are the two-byte "Ed" tag, the 8-byte key id at offset 2 and the 32-byte key at
  // offset 10.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') return fail("更新公钥无效");
  MinisignPublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignPublicKey> parse_key_file(std::string_view text) {
  // The first line that is neither blank nor an untrusted comment is taken as the key; any lines
  // after it are ignored.
  auto lines = lines_of(text);
  for (auto line : lines) {
    auto t = trim(line);
    if (t.empty() || t.starts_with(kUntrusted)) continue;
    return parse_key_line(t);
  }
  return fail("更新公钥无效");
}

bool ed25519_verify(const openssl::Library& crypto, std::span<const std::uint8_t> sig, std::string_view message,
                    const std::array<std::uint8_t, 32>& pk) {
  // The deleters from the library table free the key and context on every return path.
  std::unique_ptr<EVP_PKEY, decltype(crypto.pkey_free)> pkey(
      crypto.pkey_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pk.data(), pk.size()), crypto.pkey_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(crypto.md_ctx_free)> ctx(crypto.md_ctx_new(), crypto.md_ctx_free);
  if (!ctx || crypto.digest_verify_init(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Only a result of 1 counts as valid; errors and mismatches both give false.
  return crypto.digest_verify(ctx.get(), sig.data(), sig.size(), reinterpret_cast<const unsigned char*>(message.data()),
                              message.size()) == 1;
}

std::optional<std::string> blake2b512(const openssl::Library& crypto, std::string_view data) {
  std::string digest(64, '\0');
  unsigned int len = 0;
  // A digest shorter than 64 bytes is refused rather than used with zero padding.
  if (crypto.digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &len,
                    crypto.blake2b512(), nullptr) != 1 ||
      len != 64)
    return std::nullopt;
  return digest;
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  text = trim(text);
  if (text.empty()) return fail("更新公钥无效");
  // Several lines, or a leading untrusted comment, means a key file; a single line is first tried
  // as the key itself.
  if (text.find('\n') != std::string_view::npos || text.starts_with(kUntrusted)) return parse_key_file(text);
  // One line: either the key itself or the whole key file encoded as base64.
  if (auto direct = parse_key_line(text)) return direct;
  auto decoded = base64_decode(text);
  if (!decoded) return fail("更新公钥无效");
  std::string_view file(reinterpret_cast<const char*>(decoded->data()), decoded->size());
  // A decoded blob is accepted as a key file only if it starts with an untrusted comment.
  if (!trim(file).starts_with(kUntrusted)) return fail("更新公钥无效");
  return parse_key_file(file);
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  // After trimming the whole text there must be exactly four lines: comment, signature, trusted
  // comment, global signature; a blank line inside changes the count and is refused.
  auto lines = lines_of(trim(text));
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return fail("签名格式无效");
  auto sig = base64_decode(trim(lines[1]));
  // 74 bytes are the two-byte tag, the 8-byte key id at offset 2 and the 64-byte signature at
  // offset 10; "ED" marks a prehashed signature.
  if (!sig || sig->size() != 74 || (*sig)[0] != 'E' || ((*sig)[1] != 'd' && (*sig)[1] != 'D'))
    return fail("签名格式无效");
  auto global = base64_decode(trim(lines[3]));
  if (!global || global->size() != 64) return fail("签名格式无效");
  MinisignSignature s;
  s.prehashed = (*sig)[1] == 'D';
  std::copy_n(sig->begin() + 2, 8, s.key_id.begin());
  std::copy_n(sig->begin() + 10, 64, s.signature.begin());
  s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::copy_n(global->begin(), 64, s.global_signature.begin());
  return s;
}

Result<void> verify_minisign(std::string_view data, const MinisignSignature& signature, const MinisignPublicKey& key) {
  // A key id mismatch is refused before the crypto library is loaded.
  if (signature.key_id != key.key_id) return fail("签名与更新公钥不匹配");
  auto crypto = openssl::load();
  if (!crypto) return fail("无法校验签名：" + crypto.error());
  std::optional<std::string> digest;
  std::string_view message = data;
  if (signature.prehashed) {
    digest = blake2b512(**crypto, data);
    if (!digest) return fail("无法计算摘要");
    message = *digest;
  }
  if (!ed25519_verify(**crypto, signature.signature, message, key.key)) return fail("签名无效");
  // The global message is the 64 raw signature bytes followed by the comment text without its
  // "trusted comment: " prefix.
  std::string global_message(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  global_message += signature.trusted_comment;
  if (!ed25519_verify(**crypto, signature.global_signature, global_message, key.key)) return fail("可信注释的签名无效");
  return {};
}

}  // namespace murvex::shell::updater
