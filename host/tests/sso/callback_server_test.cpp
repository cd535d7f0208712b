// The loopback listener, driven over raw sockets.
#include "sso/callback_server.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include "app/states.hpp"
#include "auth/fake_service.hpp"
#include "auth/session.hpp"
#include "common/crypto.hpp"
#include "common/encoding.hpp"
#include "sso/sso_helpers.hpp"
#include "sso/sso_state.hpp"
#include "support/other_user.hpp"

namespace murvex::sso {
namespace {

using namespace std::chrono_literals;
using testing::FakeApp;

const std::string k204 = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const std::string k400 = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const std::string kState = "expected-state-0123456789";
const std::string kStartPath = "/login/start-token_0123";
const std::string kLoginPage = "https://dash.murvex.localhost/login?app_callback=x&state=";
const std::string kLoginUrl = kLoginPage + kState;
const std::string kRedirect = "HTTP/1.1 302 Found\r\nLocation: " + kLoginUrl +
                              "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The sign-in port serving one sign-in, with the pending sign-in it belongs to. Each connection has
// `request_wait` to send its request line: short, so that a silent one is answered soon, yet far above
// the pause between the parts of a split request, however loaded the machine.
class Flow {
 public:
  explicit Flow(std::chrono::steady_clock::duration timeout = 300s,
                std::string api_base = "https://api.murvex.localhost:1", std::chrono::milliseconds request_wait = 2s)
      : api_base_(std::move(api_base)) {
    testing::manage_sign_in_states(app);
    server = CallbackServer::open(app, request_wait).value();
    port = server->port();
    cancel = begin(kStartPath, kState, timeout);
  }
  ~Flow() { server->stop(); }

  // Serves a further sign-in on the same port, as a newer sso_begin does; the one before ends.
  std::shared_ptr<std::atomic<bool>> begin(const std::string& start_path, const std::string& state,
                                           std::chrono::steady_clock::duration timeout = 300s) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    app.states.get<SsoState>().set(PendingSso{"http://127.0.0.1" + start_path, flag});
    server->serve(SignInFlow{start_path, kLoginPage + state, state, "verifier-abc", api_base_, flag, timeout});
    return flag;
  }
  // Waits until the port's thread has ended, with everything it was doing.
  void stop() { server->stop(); }
  bool pending() { return app.states.get<SsoState>().get().has_value(); }
  std::vector<std::string> sso_errors() {
    std::vector<std::string> codes;
    for (auto& e : testing::events_named(app, "sso-error")) codes.push_back(e.payload["code"]);
    return codes;
  }
  std::string get(const std::string& target) {
    return testing::exchange_raw(port, {"GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
  }
  std::string callback(const std::string& query) { return get("/callback?" + query); }

  FakeApp app;
  std::shared_ptr<CallbackServer> server;
  std::shared_ptr<std::atomic<bool>> cancel;
  int port = 0;

 private:
  std::string api_base_;
};

bool is_failure_page(const std::string& answer) {
  return answer.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n") &&
         answer.find("class=\"state-fail\"") != std::string::npos && answer.find("登录失败") != std::string::npos;
}
bool is_success_page(const std::string& answer) {
  return answer.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n") &&
         answer.find("class=\"state-ok\"") != std::string::npos && answer.find("登录成功") != std::string::npos;
}

TEST(CallbackServer, RequestsThatDoNotEndTheFlow) {
  Flow flow;
  const std::string long_line = "GET /" + std::string(9000, 'a');
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    std::string expected;
  };
  const Case cases[] = {
      {"start address", {"GET " + kStartPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, kRedirect},
      {"start address again", {"GET " + kStartPath + "?again HTTP/1.1\r\n\r\n"}, kRedirect},
      {"start address in capitals", {"GET /LOGIN/start-token_0123 HTTP/1.1\r\n\r\n"}, k204},
      {"login", {"GET /login HTTP/1.1\r\n\r\n"}, k204},
      {"favicon", {"GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n"}, k204},
      {"root", {"GET / HTTP/1.1\r\n\r\n"}, k204},
      {"trailing slash", {"GET /callback/?state=" + kState + "&code=c HTTP/1.1\r\n\r\n"}, k204},
      {"capitals", {"GET /Callback?state=" + kState + "&code=c HTTP/1.1\r\n\r\n"}, k204},
      {"any method", {"BREW /tea HTTP/1.1\r\n\r\n"}, k204},
      {"split request line", {"GET /favi", "con.ico HTTP/1.1\r\n\r\n"}, k204},
      {"no target", {"GET\r\n\r\n"}, k400},
      {"empty line", {"\r\n"}, k400},
      {"not UTF-8", {"GET /\xFF\xFE HTTP/1.1\r\n\r\n"}, k400},
      {"unparsable target", {"GET :99999/callback HTTP/1.1\r\n\r\n"}, k400},
      {"over-long line", {long_line}, k400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::exchange_raw(flow.port, c.parts, 150ms), c.expected) << c.name;
  }
  // A connection that sends nothing is closed unanswered after the bounded wait: a browser would send
  // its next request on it and show a 400 kept there.
  EXPECT_EQ(testing::exchange_raw(flow.port, {}), "");
  // A start address that is not the current one is never sent on.
  EXPECT_TRUE(testing::is_expired_page(flow.get("/login/start-token_012")));
  EXPECT_TRUE(flow.sso_errors().empty());
  EXPECT_TRUE(flow.pending());
  EXPECT_EQ(flow.get(kStartPath), kRedirect) << "the flow keeps waiting";
}

TEST(CallbackServer, CallbackOutcomes) {
  struct Case {
    std::string query;
    bool success_page;
    std::optional<std::string> error;  // the "sso-error" code; nullopt: none (the exchange starts)
  };
  const Case cases[] = {
      {"code=c", false, "state_mismatch"},
      {"state=wrong&code=c", false, "state_mismatch"},
      {"state=" + kState + "x&error=banned&code=c", false, "state_mismatch"},
      {"state=" + kState + "&error=conflict&code=c", false, "conflict"},
      {"state=" + kState + "&error=rate_limited", false, "rate_limited"},
      {"state=" + kState + "&error=banned", false, "banned"},
      {"state=" + kState + "&error=failed", false, "failed"},
      {"state=" + kState + "&error=teapot", false, "failed"},
      {"state=" + kState + "&error=", false, "failed"},
      {"state=" + kState, false, "failed"},
      {"state=" + kState + "&Code=c", false, "failed"},
      {"state=wrong&state=" + kState + "&code=c", true, std::nullopt},
      {"state=" + kState + "&code=", true, std::nullopt},
  };
  for (const auto& c : cases) {
    Flow flow;
    std::string answer = flow.callback(c.query);
    EXPECT_EQ(c.success_page ? is_success_page(answer) : is_failure_page(answer), true) << c.query << "\n" << answer;
    // The sign-in has ended; its start address leads nowhere.
    EXPECT_TRUE(testing::is_expired_page(flow.get(kStartPath))) << c.query;
    flow.stop();
    if (c.error) {
      EXPECT_EQ(flow.sso_errors(), std::vector<std::string>{*c.error}) << c.query;
    }
    EXPECT_FALSE(flow.pending()) << c.query;
  }
}

TEST(CallbackServer, TheCodeGoesToTheExchangeAndQueryValuesAreNeverShown) {
  testing::FakeService service;
  Flow flow(300s, service.base() + "//");
  std::string answer = flow.callback("state=" + kState + "&code=%3Cb%3Exyzzy+plugh%3C%2Fb%3E");
  EXPECT_TRUE(is_success_page(answer));
  EXPECT_EQ(answer.find("xyzzy"), std::string::npos);
  // The service does not know this code: the exchange fails and says so.
  ASSERT_TRUE(testing::wait_until([&] { return !flow.sso_errors().empty(); }));
  EXPECT_EQ(flow.sso_errors(), std::vector<std::string>{"failed"});
  auto seen = service.control("account", {{"exchanges", true}})["exchanges"];
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["body"], R"({"code":"<b>xyzzy plugh</b>","code_verifier":"verifier-abc"})");
  EXPECT_EQ(seen[0]["contentType"], "application/json");
  EXPECT_TRUE(seen[0]["authorization"].is_null());
}

TEST(CallbackServer, TimeOutReportsAndClearsThePendingSignIn) {
  Flow flow(300ms);
  ASSERT_TRUE(testing::wait_until([&] { return !flow.pending(); }));
  EXPECT_EQ(flow.sso_errors(), std::vector<std::string>{"timeout"});
  EXPECT_TRUE(testing::is_expired_page(flow.get(kStartPath)));
  EXPECT_TRUE(testing::is_expired_page(flow.callback("state=" + kState + "&code=late")));
  flow.stop();
  EXPECT_EQ(flow.sso_errors(), std::vector<std::string>{"timeout"});
}

// A cancelled sign-in ends without a word: a browser that comes late is told so, and its callback,
// right state and all, is refused.
TEST(CallbackServer, CancelEndsSilently) {
  testing::FakeService service;
  Flow flow(300s, service.base());
  flow.cancel->store(true);
  EXPECT_TRUE(testing::is_expired_page(flow.get(kStartPath)));
  EXPECT_TRUE(testing::is_expired_page(flow.callback("state=" + kState + "&code=late")));
  flow.stop();
  EXPECT_TRUE(flow.app.events().empty());
  EXPECT_TRUE(flow.pending()) << "a cancelled flow leaves SsoState to whoever cancelled it";
  EXPECT_TRUE(service.control("account", {{"exchanges", true}})["exchanges"].empty());
}

TEST(CallbackServer, OnlyItsOwnPendingSignInIsCleared) {
  Flow flow;
  auto newer = std::make_shared<std::atomic<bool>>(false);
  flow.app.states.get<SsoState>().set(PendingSso{"https://dash/login?newer", newer});
  // The flow was replaced without its flag being raised yet: its callback still ends it...
  EXPECT_TRUE(is_failure_page(flow.callback("state=wrong")));
  flow.stop();
  EXPECT_EQ(flow.sso_errors(), std::vector<std::string>{"state_mismatch"});
  // ...but the newer sign-in stays pending.
  auto pending = flow.app.states.get<SsoState>().get();
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->cancelled, newer);
}

// The value of a header of an answer; empty when it has none.
std::string header_of(const std::string& answer, const std::string& name) {
  const auto head_end = answer.find("\r\n\r\n");
  const auto at = answer.find("\r\n" + name + ": ");
  if (at == std::string::npos || at > head_end) return "";
  const auto from = at + name.size() + 4;
  return answer.substr(from, answer.find("\r\n", from) - from);
}

// The one element of a page with this tag: its text; empty when there is not exactly one.
std::string only_element(const std::string& page, const std::string& tag) {
  const auto open = page.find("<" + tag + ">");
  if (open == std::string::npos || page.find("<" + tag, open + 1) != std::string::npos) return "";
  const auto from = open + tag.size() + 2;
  return page.substr(from, page.find("</" + tag + ">", from) - from);
}

std::string digest_source(const std::string& text) { return "'sha256-" + base64_encode(sha256(text)) + "'"; }

// Every page the port serves runs only its own script and style, and the browser keeps neither the
// page in its cache (the entry would be named by the callback's address) nor that address as the
// referrer of the copy the page moves its tab to.
TEST(CallbackServer, PagesCarryTheirPolicyAndAreNotKept) {
  Flow flow;
  const std::pair<const char*, std::string> answers[] = {
      {"failure", flow.callback("state=wrong&code=c")},
      {"expired start address", flow.get(kStartPath)},
      {"expired callback", flow.callback("state=" + kState + "&code=c")},
      {"success", Flow().callback("state=" + kState + "&code=c")},
  };
  for (const auto& [name, answer] : answers) {
    const std::string script = only_element(answer, "script"), style = only_element(answer, "style");
    ASSERT_FALSE(script.empty()) << name;
    ASSERT_FALSE(style.empty()) << name;
    EXPECT_EQ(header_of(answer, "Content-Security-Policy"),
              "default-src 'none'; script-src " + digest_source(script) + "; style-src " + digest_source(style) +
                  "; img-src data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'")
        << name;
    EXPECT_EQ(header_of(answer, "Referrer-Policy"), "no-referrer") << name;
    EXPECT_EQ(header_of(answer, "Cache-Control"), "no-store") << name;
  }
}

// A later sign-in on the same port: what came for the one before ends nothing and leads nowhere.
TEST(CallbackServer, ASignInThatEndedIsToldApartFromTheCurrentOne) {
  Flow flow;
  const std::string second_start = "/login/second-token", second_state = "second-state-0123456789";
  flow.begin(second_start, second_state);
  EXPECT_TRUE(testing::is_expired_page(flow.get(kStartPath)));
  EXPECT_EQ(flow.get(second_start),
            "HTTP/1.1 302 Found\r\nLocation: " + kLoginPage + second_state +
                "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // A browser that finished the first sign-in's login page comes back with its state: refused, and
  // the second sign-in goes on.
  EXPECT_TRUE(testing::is_expired_page(flow.callback("state=" + kState + "&code=c")));
  EXPECT_TRUE(flow.get(second_start).starts_with("HTTP/1.1 302 Found\r\n"));
  EXPECT_TRUE(flow.pending());
  EXPECT_TRUE(flow.app.events().empty());
  // A state that no sign-in had ends the current one as a mismatch.
  EXPECT_TRUE(is_failure_page(flow.callback("state=forged&code=c")));
  ASSERT_TRUE(testing::wait_until([&] { return !flow.pending(); }));
  EXPECT_EQ(flow.sso_errors(), std::vector<std::string>{"state_mismatch"});
  // With no sign-in served, every callback is refused and changes nothing.
  EXPECT_TRUE(testing::is_expired_page(flow.callback("state=" + second_state + "&code=c")));
  EXPECT_TRUE(testing::is_expired_page(flow.callback("state=forged&code=c")));
  EXPECT_TRUE(testing::is_expired_page(flow.get(second_start)));
  // A sign-in begun after all that is served as the first was.
  flow.begin("/login/third-token", "third-state");
  EXPECT_TRUE(
      flow.get("/login/third-token").starts_with("HTTP/1.1 302 Found\r\nLocation: " + kLoginPage + "third-state\r\n"));
  flow.stop();
  EXPECT_EQ(flow.sso_errors(), std::vector<std::string>{"state_mismatch"});
}

// The application's end does not wait for connections still to speak (a browser's idle ones): they
// are closed unanswered and the port with them.
TEST(CallbackServer, StopClosesOpenConnectionsAndThePort) {
  Flow flow(300s, "https://api.murvex.localhost:1", 300s);
  int idle = testing::connect_loopback(flow.port);
  ASSERT_GE(idle, 0);
  EXPECT_TRUE(testing::port_accepts(flow.port));
  flow.stop();
  // Closed without an answer: ended, or reset when the port went before it took the connection.
  char buf[16];
  const ssize_t n = ::recv(idle, buf, sizeof buf, MSG_DONTWAIT);
  EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << n << " " << errno;
  ::close(idle);
  EXPECT_FALSE(testing::port_accepts(flow.port));
  EXPECT_TRUE(flow.app.events().empty());
}

TEST(CallbackServer, IdleConnectionsDoNotHoldUpTheCallback) {
  // Browsers open speculative connections and send nothing on them. Each may take its full time to
  // speak (here longer than the test client waits for an answer); the callback behind a hundred of
  // them is answered all the same.
  Flow flow(300s, "https://api.murvex.localhost:1", 300s);
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) {
    int fd = testing::connect_loopback(flow.port);
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
  }
  std::string answer = flow.callback("state=wrong");
  EXPECT_TRUE(is_failure_page(answer)) << answer;
  // None of the idle connections was answered meanwhile: none had used up its time.
  for (int fd : idle) {
    char buf[64];
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    EXPECT_LE(n, 0);
    ::close(fd);
  }
}

TEST(CallbackServer, WhatAClientSendsAfterItsRequestIsReadOnlyUpToABound) {
  // After its answer the listener reads what the client still sends, so that closing does not reset
  // the connection before the answer is read. A client that never stops sending must not keep it
  // reading (and the flow waiting, deaf to its cancel flag): past a bound the listener closes the
  // connection with the client's bytes unread, which resets it. The 48 KiB go out in one piece on
  // the loopback, so all of them are there before the listener reads the request line.
  Flow flow;
  int fd = testing::connect_loopback(flow.port);
  ASSERT_GE(fd, 0);
  const std::string request = "POST /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + std::string(48 * 1024, 'x');
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buf[4096];
  for (ssize_t n = 1; n > 0;) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 60000), 0);
    n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) answer.append(buf, n);
  }
  EXPECT_EQ(answer, k204);
  // The reset; a listener that read everything closes without one, and this waits out its ceiling.
  pollfd p{fd, 0, 0};
  EXPECT_EQ(::poll(&p, 1, 10000), 1);
  EXPECT_TRUE(p.revents & POLLERR) << p.revents;
  ::close(fd);
  EXPECT_TRUE(flow.pending());
  EXPECT_TRUE(testing::port_accepts(flow.port));
}

TEST(CallbackServer, AConnectionFromAnotherUserCannotFinishTheSignIn) {
  // The start address is on the browser's command line, which every local user can read; its
  // redirect carries the state. Another user's process must learn nothing from it, and a request of
  // its own carrying the right state must change nothing.
  MURVEX_SKIP_WITHOUT_ANOTHER_USER();
  testing::FakeService service;
  Flow flow(300s, service.base());
  const int status = testing::run_as_other_user([&] {
    std::string start = testing::exchange_raw(flow.port, {"GET " + kStartPath + " HTTP/1.1\r\n\r\n"});
    std::string answer =
        testing::exchange_raw(flow.port, {"GET /callback?state=" + kState + "&code=stolen HTTP/1.1\r\n\r\n"});
    return start.empty() && answer.empty() ? 0 : 1;  // closed unanswered
  });
  EXPECT_EQ(status, 0) << "the other user's request was answered";
  EXPECT_TRUE(flow.pending()) << "the flow goes on";
  EXPECT_TRUE(flow.app.events().empty());
  EXPECT_EQ(flow.app.states.get<auth::Session>().get(), std::nullopt);
  EXPECT_TRUE(service.control("account", {{"exchanges", true}})["exchanges"].empty()) << "no exchange was made";
  // This user's own browser still completes it.
  EXPECT_TRUE(is_success_page(flow.callback("state=" + kState + "&code=mine")));
}

TEST(CallbackServer, ListenerAndConnectionsAreCloseOnExec) {
  // While the flow holds an accepted connection (this client sends nothing, so it waits for the
  // request line), every socket of the process must be close-on-exec, so that no frpc child
  // inherits one.
  Flow flow;
  int client = testing::connect_loopback(flow.port);
  ASSERT_GE(client, 0);
  std::this_thread::sleep_for(150ms);
  int sockets = 0, inheritable = 0;
  for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    char target[256] = {0};
    if (::readlink(entry.path().c_str(), target, sizeof target - 1) <= 0) continue;
    if (!std::string(target).starts_with("socket:")) continue;
    ++sockets;
    int flags = ::fcntl(std::stoi(entry.path().filename()), F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) ++inheritable;
  }
  ::close(client);
  EXPECT_GE(sockets, 3) << "listener, client and the accepted connection";
  EXPECT_EQ(inheritable, 0);
}

}  // namespace
}  // namespace murvex::sso
