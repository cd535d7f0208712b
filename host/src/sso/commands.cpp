// sso_begin, sso_cancel and sso_reopen.
#include "sso/commands.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "auth/url.hpp"
#include "common/system_error.hpp"
#include "shell/log.hpp"
#include "sso/callback_server.hpp"
#include "sso/login_url.hpp"
#include "sso/pkce.hpp"

namespace murvex::sso {
namespace {

struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

Result<void> open_in_browser(shell::App& app, const std::string& url) { return app.opener().open_url(url); }

}  // namespace

Result<Json> sso_begin(shell::App& app, SsoState& state, std::string dashboard_url, std::string api_url) {
  if (!is_dashboard_origin(dashboard_url)) return fail("登录地址不是 Murvex 控制台");
  Socket listener;
  listener.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener.fd < 0) return fail("本地端口监听失败：" + errno_text(errno));
  int on = 1;
  ::setsockopt(listener.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener.fd, 128) != 0)
    return fail("本地端口监听失败：" + errno_text(errno));
  socklen_t len = sizeof addr;
  if (::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return fail("读取本地端口失败：" + errno_text(errno));
  const std::uint16_t port = ntohs(addr.sin_port);
  int flags = ::fcntl(listener.fd, F_GETFL);
  if (flags < 0 || ::fcntl(listener.fd, F_SETFL, flags | O_NONBLOCK) != 0)
    return fail("设置监听模式失败：" + errno_text(errno));

  auto expected_state = random_b64url_32();
  MURVEX_TRY(expected_state);
  auto code_verifier = random_b64url_32();
  MURVEX_TRY(code_verifier);
  auto start_token = random_b64url_32();
  MURVEX_TRY(start_token);
  const std::string challenge = pkce_challenge(*code_verifier);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  const std::string api_base = auth::trim_trailing_slashes(api_url);
  auto login_url = build_login_url(dashboard_url, port, *expected_state, challenge);
  MURVEX_TRY(login_url);
  // The browser is opened at the listener, which redirects it to the login page: a command line is
  // readable by every local user, the listener answers only this user's processes.
  const std::string start_path = "/login/" + *start_token;
  const std::string start_url = fmt::format("http://127.0.0.1:{}{}", port, start_path);

  state.with([&](std::optional<PendingSso>& pending) {
    if (pending) pending->cancelled->store(true, std::memory_order_release);
    pending = PendingSso{start_url, cancel};
  });

  CallbackServerContext ctx;
  ctx.app = &app;
  ctx.expected_state = *expected_state;
  ctx.code_verifier = *code_verifier;
  ctx.api_base = api_base;
  ctx.start_path = start_path;
  ctx.login_url = *login_url;
  ctx.cancel = cancel;
  ctx.listener = listener.release();
  try {
    state.start_listener(cancel, [ctx = std::move(ctx)]() mutable { run_callback_server(std::move(ctx)); });
  } catch (const std::system_error& e) {
    fatal(std::string("cannot start the sign-in listener thread: ") + e.what());
  }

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
