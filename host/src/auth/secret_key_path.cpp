#include "auth/secret_key_path.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

#include "auth/url.hpp"

namespace murvex::auth {
namespace {

constexpr std::string_view kGuarded = "/account/secretkey";
// Rounds of decoding and folding before a path that still changes counts as guarded.
constexpr int kMaxRounds = 8;

// ICU's folding instance, or nothing when ICU cannot make it. ICU makes it once under a lock of its
// own; taking it once here, as a static, hands it to every other thread under C++'s guard as well,
// which ThreadSanitizer sees (ICU's own lock it cannot see, and it took the first use of the instance
// on another thread for a race).
const icu::Normalizer2* nfkc_casefold() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode ec = U_ZERO_ERROR;
    const icu::Normalizer2* made = icu::Normalizer2::getNFKCCasefoldInstance(ec);
    return U_FAILURE(ec) ? nullptr : made;
  }();
  return instance;
}

// Unicode compatibility folding (NFKC_Casefold): full-width and other look-alike forms of a letter
// become the letter, and letter case goes. Bytes that are not UTF-8 become U+FFFD.
std::optional<std::string> fold(std::string_view text) {
  const icu::Normalizer2* folding = nfkc_casefold();
  if (!folding) return std::nullopt;
  UErrorCode ec = U_ZERO_ERROR;
  icu::UnicodeString folded =
      folding->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size())), ec);
  if (U_FAILURE(ec)) return std::nullopt;
  std::string out;
  folded.toUTF8String(out);
  return out;
}

// Collapses repeated slashes, drops ";" parameters, resolves dot segments; "\" counts as "/".
std::string normalise_segments(std::string text) {
  for (auto& c : text)
    if (c == '\\') c = '/';
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '/') continue;
    std::string seg = text.substr(start, i - start);
    start = i + 1;
    seg = seg.substr(0, seg.find(';'));
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(std::move(seg));
  }
  std::string normalised;
  for (auto& s : segments) normalised += "/" + s;
  return normalised;
}

}  // namespace

bool is_secret_key_path(std::string_view path) {
  std::string lower(path);
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower.find(kGuarded) != std::string::npos) return true;

  // Escapes are decoded and the text folded until neither changes it any more ("%252f" is "/").
  std::string text(path);
  for (int round = 0;; ++round) {
    auto next = fold(percent_decode(text));
    if (!next || round == kMaxRounds) return true;
    if (*next == text) break;
    text = std::move(*next);
  }
  return normalise_segments(text).find(kGuarded) != std::string::npos;
}

}  // namespace murvex::auth
