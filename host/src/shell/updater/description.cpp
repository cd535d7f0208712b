/*
 * Parses the JSON update description and checks, in order: a semantic version, a platforms object,
 * this platform's entry, a newer version, an https address and a base64 signature. It answers an
 * offer, nothing when there is no update, or an error.
 */
#include "shell/updater/description.hpp"

#include <cctype>

#include "common/encoding.hpp"
#include "common/json.hpp"
#include "shell/updater/version.hpp"

namespace murvex::shell::updater {
namespace {

// Missing and non-string values both give nullopt; callers cannot tell them apart.
std::optional<std::string> text_field(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool is_https_url(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  return url[kScheme.size()] != '/';
}

}  // namespace

Result<std::optional<UpdateOffer>> parse_description(std::string_view body, std::string_view platform,
                                                     std::string_view current_version) {
  auto parsed = parse_json(body);
  if (!parsed || !parsed->is_object()) return fail("更新描述无法解析");
  const Json& doc = *parsed;
  auto version = text_field(doc, "version");
  if (!version) return fail("更新描述缺少版本号");
  auto offered = parse_semver(*version);
  if (!offered) return fail("更新描述的版本号无效：" + *version);
  auto current = parse_semver(current_version);
  if (!current) return fail("当前版本号无效：" + std::string(current_version));

  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return fail("更新描述缺少平台列表");
  auto entry = platforms->find(std::string(platform));
  // A missing platform, or a version not newer, answers nothing before the entry is examined. A
  // malformed entry therefore errs only when it would be offered, while a missing or non-object
  // platforms list always errs.
  if (entry == platforms->end()) return std::optional<UpdateOffer>();
  if (compare(*offered, *current) != std::strong_ordering::greater) return std::optional<UpdateOffer>();

  if (!entry->is_object()) return fail("更新描述的平台条目无效");
  auto url = text_field(*entry, "url");
  auto signature = text_field(*entry, "signature");
  if (!url || !signature) return fail("更新描述的平台条目缺少地址或签名");
  if (!is_https_url(*url)) return fail("更新地址必须使用 https：" + *url);
  auto sig_bytes = base64_decode(*signature);
  if (!sig_bytes) return fail("更新签名不是有效的 base64");

  UpdateOffer offer;
  // A leading "v" is dropped, so "v1.2.0" is offered as "1.2.0".
  offer.version = version->starts_with("v") ? version->substr(1) : *version;
  // Empty notes stay absent rather than an empty string.
  if (auto notes = text_field(doc, "notes"); notes && !notes->empty()) offer.notes = *notes;
  offer.pub_date = text_field(doc, "pub_date");
  offer.url = *url;
  // The decoded bytes are copied into a string, not the base64 text.
  offer.signature.assign(sig_bytes->begin(), sig_bytes->end());
  return std::optional<UpdateOffer>(std::move(offer));
}

}  // namespace murvex::shell::updater
