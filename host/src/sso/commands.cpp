// sso_begin, sso_cancel and sso_reopen.
#include "sso/commands.hpp"

#include <fmt/format.h>

#include "auth/http.hpp"
#include "shell/log.hpp"
#include "sso/callback_server.hpp"
#include "sso/login_url.hpp"
#include "sso/pkce.hpp"

namespace murvex::sso {
namespace {

Result<void> open_in_browser(shell::App& app, const std::string& url) { return app.opener().open_url(url); }

}  // namespace

Result<Json> sso_begin(shell::App& app, SsoState& state, std::string dashboard_url, std::string api_url) {
  if (!is_dashboard_origin(dashboard_url)) return fail("登录地址不是 Murvex 控制台");
  // The code and the verifier go to the exchange's own path at the service's origin, nowhere else.
  auto api_origin = auth::ensure_allowed_origin(api_url);
  if (!api_origin) return fail("接口地址无效：" + api_origin.error());
  auto server = state.callback_server(app);
  MURVEX_TRY(server);
  const std::uint16_t port = (*server)->port();

  auto expected_state = random_b64url_32();
  MURVEX_TRY(expected_state);
  auto code_verifier = random_b64url_32();
  MURVEX_TRY(code_verifier);
  auto start_token = random_b64url_32();
  MURVEX_TRY(start_token);
  const std::string challenge = pkce_challenge(*code_verifier);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto login_url = build_login_url(dashboard_url, port, *expected_state, challenge);
  MURVEX_TRY(login_url);
  // The browser is opened at the sign-in port, which redirects it to the login page: a command line
  // is readable by every local user, the port answers only this user's processes.
  const std::string start_path = "/login/" + *start_token;
  const std::string start_url = fmt::format("http://127.0.0.1:{}{}", port, start_path);

  state.with([&](std::optional<PendingSso>& pending) {
    if (pending) pending->cancelled->store(true, std::memory_order_release);
    pending = PendingSso{start_url, cancel};
  });
  (*server)->serve(SignInFlow{start_path, *login_url, *expected_state, *code_verifier, *api_origin, cancel});

  auto log = shell::log::logger(shell::log::kSso);
  log->info("[sso] 打开登录页（回调端口 {}）", port);
  if (auto opened = open_in_browser(app, start_url); !opened) {
    log->warn("[sso] 打开浏览器失败：{}", opened.error());
    cancel->store(true, std::memory_order_release);
    state.with([&](std::optional<PendingSso>& pending) {
      if (pending && pending->cancelled == cancel) pending.reset();
    });
    return fail("打开浏览器失败：" + opened.error());
  }
  return Json(nullptr);
}

Result<Json> sso_cancel(SsoState& state) {
  state.with([](std::optional<PendingSso>& pending) {
    if (pending) pending->cancelled->store(true, std::memory_order_release);
    pending.reset();
  });
  return Json(nullptr);
}

Result<Json> sso_reopen(shell::App& app, SsoState& state) {
  auto pending = state.get();
  if (!pending) return fail("没有进行中的授权流程");
  MURVEX_TRY(open_in_browser(app, pending->browser_url));
  return Json(nullptr);
}

}  // namespace murvex::sso
