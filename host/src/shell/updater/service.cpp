/*
 * Implements UpdaterService. check asks each configured endpoint in turn for an update description
 * and stores the offer as a Pending under a new resource id in resources_. download fills that
 * Pending's archive, and install checks its minisign signature and signed version before handing
 * it to install_bundle. Each Pending's busy mutex serialises operations on one resource.
 * install_mutex_ serialises installations across resources and guards installed_version_. close
 * only removes the map entry; a shared_ptr held by a running operation keeps its Pending alive.
 */
#include "shell/updater/service.hpp"

#include <algorithm>
#include <compare>
#include <optional>

#include "shell/log.hpp"
#include "shell/updater/install.hpp"
#include "shell/updater/minisign.hpp"
#include "shell/updater/version.hpp"

namespace murvex::shell::updater {
namespace {

constexpr std::string_view kLogTarget = "murvex_client_v2_lib::updater";

// The rid must be an unsigned JSON number from 1 to UINT32_MAX; non-object args, 0, larger values,
// negatives and fractions give nothing, which find and close refuse.
std::optional<std::uint32_t> rid_of(const Json& args) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find("rid");
  if (it == args.end() || !it->is_number_unsigned()) return std::nullopt;
  auto value = it->get<std::uint64_t>();
  if (value == 0 || value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

void send(const ChannelSend& progress, Json message) {
  // An empty progress callback silently drops the event.
  if (progress) progress(message);
}

// The "version:" field of a trusted comment: tab-separated "key:value" fields, as the release
// signing tool writes them.
std::optional<std::string_view> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kKey = "version:";
  // The loop runs while start <= size so that an empty last field is visited; e.g.
  // "a:1\tversion:2.0.1" visits "a:1" and then returns "2.0.1". When end reaches size, start
  // becomes size + 1 and the loop stops.
  for (std::size_t start = 0; start <= trusted_comment.size();) {
    auto end = std::min(trusted_comment.find('\t', start), trusted_comment.size());
    auto field = trusted_comment.substr(start, end - start);
    if (field.starts_with(kKey)) return field.substr(kKey.size());
    start = end + 1;
  }
  return std::nullopt;
}

// How version a orders against b; nothing when either is not a semantic version.
std::optional<std::strong_ordering> version_order(std::string_view a, std::string_view b) {
  auto x = parse_semver(a), y = parse_semver(b);
  // Callers test the result against equal or greater, so an unparsable version on either side is
  // always a refusal.
  if (!x || !y) return std::nullopt;
  return compare(*x, *y);
}

}  // namespace

Result<Json> UpdaterService::check(const config::UpdaterConfig& config) {
  auto log = log::logger(kLogTarget);
  if (config.endpoints.empty()) return fail("检查更新失败：未配置更新地址");
  std::string last_error;
  // Transport errors and statuses other than 200 and 204 fall through to the next endpoint; a 204,
  // or a 200 with any description, valid or not, ends the search.
  for (const auto& endpoint : config.endpoints) {
    auto fetched = https_get(endpoint, options_.trust_pem, options_.description_limits);
    if (!fetched) {
      last_error = fetched.error();
      log->warn("[updater] 获取更新描述失败（{}）：{}", address_for_log(endpoint), last_error);
      continue;
    }
    // 204 is answered as "no update", the same null as a description that offers nothing.
    if (fetched->status == 204) return Json(nullptr);
    if (fetched->status != 200) {
      last_error = "更新服务器返回状态 " + std::to_string(fetched->status);
      log->warn("[updater] 获取更新描述失败（{}）：{}", address_for_log(endpoint), last_error);
      continue;
    }
    auto parsed = parse_description(fetched->body, options_.platform, options_.current_version);
    if (!parsed) {
      log->warn("[updater] 更新描述无效（{}）：{}", address_for_log(endpoint), parsed.error());
      return fail("检查更新失败：" + parsed.error());
    }
    // An empty optional inside a successful parse means the description offers no update, answered
    // as null.
    if (!*parsed) return Json(nullptr);
    auto pending = std::make_shared<Pending>();
    pending->offer = std::move(**parsed);
    // Ids are drawn under the guard starting at 1, so the first id is never the 0 that rid_of
    // rejects.
    std::uint32_t rid = next_rid_.with([](std::uint32_t& n) { return n++; });
    Json answer = {{"version", pending->offer.version},
                   {"currentVersion", options_.current_version},
                   {"date", pending->offer.pub_date ? Json(*pending->offer.pub_date) : Json(nullptr)},
                   {"body", pending->offer.notes ? Json(*pending->offer.notes) : Json(nullptr)},
                   {"rid", rid}};
    resources_.with([&](auto& map) { map[rid] = pending; });
    log->info("[updater] 发现新版本 {}（当前 {}）", pending->offer.version, options_.current_version);
    return answer;
  }
  // Only the last endpoint's error reaches the caller; earlier ones are only logged.
  return fail("检查更新失败：" + last_error);
}

Result<std::shared_ptr<UpdaterService::Pending>> UpdaterService::find(const Json& args) {
  auto rid = rid_of(args);
  if (!rid) return fail("无效的更新资源");
  // The lookup returns a shared_ptr copy under the map guard, so a concurrent close cannot free
  // the Pending in use.
  auto pending = resources_.with([&](auto& map) -> std::shared_ptr<Pending> {
    auto it = map.find(*rid);
    return it == map.end() ? nullptr : it->second;
  });
  if (!pending) return fail("无效的更新资源");
  return pending;
}

Result<void> UpdaterService::fetch_archive(Pending& pending, const ChannelSend& progress) {
  auto refuse = [&](std::string answer) -> Result<void> {
    log::logger(kLogTarget)
        ->error("[updater] 下载更新 {} 失败（{}）：{}", pending.offer.version, address_for_log(pending.offer.url),
                answer);
    return fail(std::move(answer));
  };
  FetchProgress events;
  // Events become Started (contentLength or null), one Progress per chunk, and Finished only after
  // a 200 status.
  events.started = [&](std::optional<std::uint64_t> length) {
    send(progress, Json{{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
  };
  events.chunk = [&](std::uint64_t n) { send(progress, Json{{"event", "Progress"}, {"data", {{"chunkLength", n}}}}); };
  auto fetched = https_get(pending.offer.url, options_.trust_pem, options_.archive_limits, events);
  if (!fetched) return refuse("下载更新失败：" + fetched.error());
  if (fetched->status != 200) return refuse("下载更新失败：更新服务器返回状态 " + std::to_string(fetched->status));
  send(progress, Json{{"event", "Finished"}});
  // A later download replaces the archive of an earlier one; a failed download leaves the previous
  // archive in place.
  pending.archive = std::move(fetched->body);
  return {};
}

Result<void> UpdaterService::install_archive(const config::UpdaterConfig& config, const Pending& pending) {
  auto log = log::logger(kLogTarget);
  const std::string& version = pending.offer.version;
  // Every refusal is logged with its cause, which its answer names.
  auto refuse = [&](std::string answer) -> Result<void> {
    log->error("[updater] 更新 {} 未安装：{}", version, answer);
    return fail(std::move(answer));
  };
  if (!pending.archive) return refuse("安装更新失败：更新尚未下载");
  // The signature must hold before anything is written to disk.
  auto key = parse_minisign_public_key(config.pubkey);
  if (!key) return refuse("更新签名校验失败：" + key.error());
  auto signature = parse_minisign_signature(pending.offer.signature);
  if (!signature) return refuse("更新签名校验失败：" + signature.error());
  if (auto ok = verify_minisign(*pending.archive, *signature, *key); !ok)
    return refuse("更新签名校验失败：" + ok.error());
  // What the archive is, the signed comment says, not the description: an older release, signed in
  // its day, must not come back under a newer number.
  auto archive_version = signed_version(signature->trusted_comment);
  if (!archive_version) return refuse("更新签名校验失败：签名未注明版本");
  // An unparsable signed or offered version gives nothing, which is not equal, so it is refused.
  if (version_order(*archive_version, version) != std::strong_ordering::equal)
    return refuse("更新签名校验失败：签名的版本 " + std::string(*archive_version) + " 与更新版本不符");
  // Taken only after the signature checks, so verifying different resources can overlap while
  // comparison and installation cannot.
  std::lock_guard lock(install_mutex_);
  // An earlier offer installed after a later one would take the directory back.
  if (version_order(version, installed_version_) != std::strong_ordering::greater)
    return refuse("安装更新失败：版本 " + version + " 不比已安装的版本 " + installed_version_ + " 新");
  if (auto ok = install_bundle(*pending.archive, options_.app_dir, options_.executable_name); !ok)
    return refuse("安装更新失败：" + ok.error());
  // Updated only after a successful install_bundle, so a failed installation can be retried with
  // the same offer.
  installed_version_ = version;
  log->info("[updater] 已安装版本 {} 到 {}", version, options_.app_dir.string());
  return {};
}

Result<Json> UpdaterService::download(const Json& args, const ChannelSend& progress) {
  auto pending = find(args);
  MURVEX_TRY(pending);
  // Held across the whole download, so a second download or install of the same rid waits for it.
  std::lock_guard busy((*pending)->busy);
  MURVEX_TRY(fetch_archive(**pending, progress));
  return Json(nullptr);
}

Result<Json> UpdaterService::install(const config::UpdaterConfig& config, const Json& args) {
  auto pending = find(args);
  MURVEX_TRY(pending);
  std::lock_guard busy((*pending)->busy);
  MURVEX_TRY(install_archive(config, **pending));
  return Json(nullptr);
}

Result<Json> UpdaterService::download_and_install(const config::UpdaterConfig& config, const Json& args,
                                                  const ChannelSend& progress) {
  auto pending = find(args);
  MURVEX_TRY(pending);
  // One hold over both steps keeps another download from replacing the archive between fetching
  // and installing.
  std::lock_guard busy((*pending)->busy);
  MURVEX_TRY(fetch_archive(**pending, progress));
  MURVEX_TRY(install_archive(config, **pending));
  return Json(nullptr);
}

Result<Json> UpdaterService::close(const Json& args) {
  auto rid = rid_of(args);
  if (!rid) return fail("无效的资源");
  // Erasing an unknown rid is not an error and still answers null.
  resources_.with([&](auto& map) { map.erase(*rid); });
  return Json(nullptr);
}

}  // namespace murvex::shell::updater
