#include "frpc/config_sync.hpp"

#include "auth/body_text.hpp"
#include "auth/http.hpp"
#include "auth/key_header.hpp"
#include "auth/url.hpp"
#include "common/json.hpp"
#include "frpc/config_store.hpp"
#include "frpc/lifecycle.hpp"
#include "frpc/log.hpp"
#include "frpc/text.hpp"
#include "shell/log.hpp"

namespace murvex::frpc {
namespace {

bool signed_in(auth::Session& session) {
  return session.with([](const std::optional<std::string>& token) { return token.has_value(); });
}

// Whether the account whose key fetched the configuration is still the one signed in: a logout
// and a new sign-in may both have happened while the request ran.
bool signed_in_with(auth::Session& session, const std::string& key) {
  return session.with([&](const std::optional<std::string>& token) { return token == key; });
}

}  // namespace

ConfigReply interpret_config_reply(std::string_view tunnel_id, long status, std::string_view body) {
  if (status == 401 || status == 403) {
    frpc_log()->warn("[frpc] sync 鉴权失败 tunnel={} http={}", tunnel_id, status);
    return ConfigRefused{kSessionExpired};
  }
  if (status != 200) {
    frpc_log()->error("[frpc] sync 拉取配置失败 tunnel={} http={}", tunnel_id, status);
    return ConfigRefused{"拉取配置失败（HTTP " + std::to_string(status) + "）"};
  }
  std::string_view text = trim_space(body);
  if (text.empty()) return ConfigRefused{"后端返回的 frpc 配置为空"};
  if (text.front() == '{') {
    auto parsed = parse_json(text);
    // Text that is JSON only nested too deeply or with a number too large to read is still a service
    // reply, never a configuration.
    if (parsed || parsed.error().too_deep || parsed.error().out_of_range) {
      const Json reply = parsed ? std::move(*parsed) : Json::object();
      // A service envelope is never a configuration, whatever its code says.
      if (auto it = reply.find("code"); it != reply.end() && (it->is_number_integer())) {
        bool in_range = it->is_number_unsigned() ? it->get<std::uint64_t>() <= INT64_MAX : true;
        std::int64_t code = in_range ? it->get<std::int64_t>() : 0;
        if (in_range && (code == 30001 || code == 30005)) {
          frpc_log()->warn("[frpc] sync 会话失效 tunnel={} code=Some({})", tunnel_id, code);
          return ConfigRefused{kSessionExpired};
        }
      }
      std::string msg = "拉取配置失败";
      if (auto it = reply.find("msg"); it != reply.end() && it->is_string()) msg = it->get<std::string>();
      frpc_log()->error("[frpc] sync 被后端拒绝 tunnel={} msg={}", tunnel_id, msg);
      return ConfigRefused{msg};
    }
  }
  return ConfigText{std::string(text)};
}

Result<Json> frpc_sync(shell::App& app, auth::Session& session, std::string tunnel_id, std::string base_url) {
  frpc_log()->info("[frpc] sync 拉取配置 tunnel={}", tunnel_id);
  // The page names the service only by its origin: the path and query are the host's.
  auto origin = auth::ensure_allowed_origin(base_url);
  MURVEX_TRY(origin);
  auto request = auth::parse_url(*origin + "/user/tunnel/config");
  if (!request) return fail("非法的请求地址");
  request->append_query("tunnel_id=" + auth::form_urlencode(tunnel_id));
  const std::string url = request->href();

  auto token = session.get();
  if (!token || token->empty()) return fail("未登录或登录已失效");
  // The key may be on its way out of the keychain: no request is made with it.
  if (logout_in_progress(app)) {
    frpc_log()->warn("[frpc] sync 时正在退出登录，取消本次启动 tunnel={}", tunnel_id);
    return fail(kLoggingOut);
  }
  std::vector<std::pair<std::string, std::string>> headers;
  MURVEX_TRY(auth::add_key_header(url, *token, headers));

  auto factory = app.state().get<FrpcRegistry>().http_client_factory();
  auto client = factory ? factory(kSyncTimeoutMs) : auth::build_http_client(kSyncTimeoutMs);
  MURVEX_TRY(client);

  auto resp = (*client)->send("GET", url, headers, std::nullopt);
  if (!resp) {
    if (resp.error().stage == auth::HttpError::Stage::ReadBody) return fail("读取响应失败：" + resp.error().text);
    return fail("请求失败：" + resp.error().text);
  }
  auto reply =
      interpret_config_reply(tunnel_id, resp->status, auth::decode_body_text(resp->body, resp->content_type()));
  if (auto* refused = std::get_if<ConfigRefused>(&reply)) return fail(refused->text);
  const auto& config = std::get<ConfigText>(reply).text;

  // Storing and starting hold one start pass: a logout that begins meanwhile waits for both, then
  // its clean-up ends what they started; once it has begun, neither happens.
  Result<void> restarted;
  {
    auto pass = StartPass::take(app);
    if (!pass) {
      frpc_log()->warn("[frpc] sync 期间开始退出登录，取消本次启动 tunnel={}", tunnel_id);
      return fail(kLoggingOut);
    }
    if (!signed_in_with(session, *token)) {
      frpc_log()->warn("[frpc] sync 期间检测到已登出，取消本次启动 tunnel={}", tunnel_id);
      return fail("已登出，已取消本次启动");
    }
    MURVEX_TRY(save_tunnel_config(app, tunnel_id, config));
    frpc_log()->info("[frpc] sync 配置已落盘 tunnel={}，启动中…", tunnel_id);
    restarted = restart_tunnel(app, tunnel_id, *pass);
  }
  if (!signed_in(session)) {
    frpc_log()->warn("[frpc] sync 完成后检测到已登出，回收本次启动 tunnel={}", tunnel_id);
    logout_cleanup(app);
  }
  MURVEX_TRY(restarted);
  return Json(nullptr);
}

Result<Json> frpc_apply_config(shell::App&, std::string, std::string) {
  return fail("frpc_apply_config 仅在调试构建可用");
}

}  // namespace murvex::frpc
