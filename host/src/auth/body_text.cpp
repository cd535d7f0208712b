/*
 * Turns a response body into UTF-8 text for the page. The charset comes from the Content-Type
 * parameters. A missing or UTF-8 charset goes through utf8_lossy, and other labels go through
 * iconv after a few common labels are renamed for it. A label iconv cannot open also falls back to
 * utf8_lossy, and bytes it cannot convert become replacement characters.
 */
#include "auth/body_text.hpp"

#include <iconv.h>

#include <cerrno>

#include "common/encoding.hpp"

namespace murvex::auth {
namespace {

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// The iconv name for a charset label, following the web's label table for the common labels.
std::string iconv_name(const std::string& label) {
  if (label == "iso-8859-1" || label == "latin1" || label == "us-ascii" || label == "ascii" || label == "l1" ||
      label == "windows-1252" || label == "cp1252")
    return "WINDOWS-1252";
  if (label == "gb2312" || label == "gbk" || label == "x-gbk" || label == "gb_2312-80") return "GBK";
  return label;
}

const char* const kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string content_type_charset(std::string_view content_type) {
  size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    auto rest = content_type.substr(pos + 1);
    size_t next = rest.find(';');
    auto param = trim(rest.substr(0, next));
    size_t eq = param.find('=');
    if (eq != std::string::npos) {
      std::string name = trim(std::string_view(param).substr(0, eq));
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == "charset") {
        std::string value = trim(std::string_view(param).substr(eq + 1));
        // Example: charset="UTF-8" yields utf-8. Quotes are stripped only when both ends have one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        for (auto& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return value;
      }
    }
    // next is relative to rest, which starts one past pos, hence pos + 1 + next. An npos from the
    // last parameter ends the loop.
    pos = next == std::string_view::npos ? next : pos + 1 + next;
  }
  return "";
}

std::string decode_body_text(std::string_view body, std::string_view content_type) {
  std::string label = content_type_charset(content_type);
  // Example: "text/html; Charset=GBK" gives the label gbk, which iconv then opens as GBK.
  if (label.empty() || label == "utf-8" || label == "utf8") return utf8_lossy(body);
  iconv_t cd = iconv_open("UTF-8", iconv_name(label).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8_lossy(body);
  std::string out;
  char buffer[4096];
  char* in = const_cast<char*>(body.data());
  size_t in_left = body.size();
  while (in_left > 0) {
    char* o = buffer;
    size_t o_left = sizeof buffer;
    size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buffer, o - buffer);
    if (rc == static_cast<size_t>(-1)) {
      // E2BIG only means the 4096-byte buffer filled. What was converted is already appended, so
      // the loop simply goes on.
      if (errno == E2BIG) continue;
      // An invalid or truncated sequence: one replacement character, then go on after the byte.
      out += kReplacement;
      ++in;
      --in_left;
      // Resetting the conversion state lets the byte after a skipped one start a fresh sequence.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace murvex::auth
