// Helpers of the sign-in tests: the states, waiting for a condition, a raw loopback client and a log sink.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/states.hpp"
#include "app/windows.hpp"
#include "auth/session.hpp"
#include "shell/log.hpp"
#include "sso/signed_in.hpp"
#include "sso/sso_state.hpp"
#include "support/fake_app.hpp"
#include "support/log_capture.hpp"

namespace murvex::testing {

// The states a browser sign-in reaches, registered as the application registers them.
inline auth::Session& manage_sign_in_states(FakeApp& app) {
  app.states.manage<sso::SsoState>();
  app.states.manage<app::LastActive>();
  app.states.manage<sso::SignedInHook>(sso::SignedInHook{app::show_console_after_sign_in});
  return app.states.manage<auth::Session>();
}

// The limit is a ceiling for a loaded machine under a sanitizer: a passing test never waits it out.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

inline std::vector<EmittedEvent> events_named(const FakeApp& app, const std::string& name) {
  std::vector<EmittedEvent> out;
  for (auto& e : app.events())
    if (e.event == name) out.push_back(e);
  return out;
}

inline int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline bool port_accepts(int port) {
  int fd = connect_loopback(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Sends the parts (pausing between them), then reads the answer to the end of the stream (or, should
// the listener never close it, to a ceiling far above what a loaded machine needs).
inline std::string exchange_raw(int port, const std::vector<std::string>& parts,
                                std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
  int fd = connect_loopback(port);
  if (fd < 0) return "<connect failed>";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) std::this_thread::sleep_for(pause);
    ::send(fd, parts[i].data(), parts[i].size(), MSG_NOSIGNAL);
  }
  std::string answer;
  char buf[4096];
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, n);
  }
  ::close(fd);
  return answer;
}

// The page of a sign-in that was replaced or has ended: no redirect, nothing of any sign-in.
inline bool is_expired_page(const std::string& answer) {
  return answer.starts_with("HTTP/1.1 410 Gone\r\nContent-Type: text/html; charset=utf-8\r\n") &&
         answer.find("\r\nLocation:") == std::string::npos &&
         answer.find("class=\"state-expired\"") != std::string::npos &&
         answer.find("登录已失效") != std::string::npos &&
         answer.find("本次登录已被替代或已过期，请返回 Murvex 客户端") != std::string::npos;
}

}  // namespace murvex::testing
