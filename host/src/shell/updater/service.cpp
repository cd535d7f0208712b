#include "shell/updater/service.hpp"

#include "shell/log.hpp"
#include "shell/updater/install.hpp"
#include "shell/updater/minisign.hpp"

namespace murvex::shell::updater {
namespace {

constexpr std::string_view kLogTarget = "murvex_client_v2_lib::updater";

std::optional<std::uint32_t> rid_of(const Json& args) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find("rid");
  if (it == args.end() || !it->is_number_unsigned()) return std::nullopt;
  auto value = it->get<std::uint64_t>();
  if (value == 0 || value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

void send(const ChannelSend& progress, Json message) {
  if (progress) progress(message);
}

}  // namespace

Result<Json> UpdaterService::check(const config::UpdaterConfig& config) {
  auto log = log::logger(kLogTarget);
  if (config.endpoints.empty()) return fail("检查更新失败：未配置更新地址");
  std::string last_error;
  for (const auto& endpoint : config.endpoints) {
    auto fetched = https_get(endpoint, options_.trust_pem, options_.description_limits);
    if (!fetched) {
      last_error = fetched.error();
      log->warn("[updater] 获取更新描述失败（{}）：{}", endpoint, last_error);
      continue;
    }
    if (fetched->status == 204) return Json(nullptr);
    if (fetched->status != 200) {
      last_error = "更新服务器返回状态 " + std::to_string(fetched->status);
      log->warn("[updater] 获取更新描述失败（{}）：{}", endpoint, last_error);
      continue;
    }
    auto parsed = parse_description(fetched->body, options_.platform, options_.current_version);
    if (!parsed) return fail("检查更新失败：" + parsed.error());
    if (!*parsed) return Json(nullptr);
    auto pending = std::make_shared<Pending>();
    pending->offer = std::move(**parsed);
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
  return fail("检查更新失败：" + last_error);
}

Result<std::shared_ptr<UpdaterService::Pending>> UpdaterService::find(const Json& args) {
  auto rid = rid_of(args);
  if (!rid) return fail("无效的更新资源");
  auto pending = resources_.with([&](auto& map) -> std::shared_ptr<Pending> {
    auto it = map.find(*rid);
    return it == map.end() ? nullptr : it->second;
  });
  if (!pending) return fail("无效的更新资源");
  return pending;
}

Result<void> UpdaterService::fetch_archive(Pending& pending, const ChannelSend& progress) {
  FetchProgress events;
  events.started = [&](std::optional<std::uint64_t> length) {
    send(progress, Json{{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
  };
  events.chunk = [&](std::uint64_t n) { send(progress, Json{{"event", "Progress"}, {"data", {{"chunkLength", n}}}}); };
  auto fetched = https_get(pending.offer.url, options_.trust_pem, options_.archive_limits, events);
  if (!fetched) return fail("下载更新失败：" + fetched.error());
  if (fetched->status != 200) return fail("下载更新失败：更新服务器返回状态 " + std::to_string(fetched->status));
  send(progress, Json{{"event", "Finished"}});
  pending.archive = std::move(fetched->body);
  return {};
}

Result<void> UpdaterService::install_archive(const config::UpdaterConfig& config, const Pending& pending) {
  auto log = log::logger(kLogTarget);
  if (!pending.archive) return fail("安装更新失败：更新尚未下载");
  // The signature must hold before anything is written to disk.
  auto key = parse_minisign_public_key(config.pubkey);
  if (!key) return fail("更新签名校验失败：" + key.error());
  auto signature = parse_minisign_signature(pending.offer.signature);
  if (!signature) return fail("更新签名校验失败：" + signature.error());
  if (auto ok = verify_minisign(*pending.archive, *signature, *key); !ok) {
    log->error("[updater] 更新 {} 签名校验失败：{}", pending.offer.version, ok.error());
    return fail("更新签名校验失败：" + ok.error());
  }
  std::lock_guard lock(install_mutex_);
  if (auto ok = install_bundle(*pending.archive, options_.app_dir, options_.executable_name); !ok) {
    log->error("[updater] 安装更新 {} 失败：{}", pending.offer.version, ok.error());
    return fail("安装更新失败：" + ok.error());
  }
  log->info("[updater] 已安装版本 {} 到 {}", pending.offer.version, options_.app_dir.string());
  return {};
}

Result<Json> UpdaterService::download(const Json& args, const ChannelSend& progress) {
  auto pending = find(args);
  MURVEX_TRY(pending);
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
  std::lock_guard busy((*pending)->busy);
  MURVEX_TRY(fetch_archive(**pending, progress));
  MURVEX_TRY(install_archive(config, **pending));
  return Json(nullptr);
}

Result<Json> UpdaterService::close(const Json& args) {
  auto rid = rid_of(args);
  if (!rid) return fail("无效的资源");
  resources_.with([&](auto& map) { map.erase(*rid); });
  return Json(nullptr);
}

}  // namespace murvex::shell::updater
