#include "sso/callback_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/system_error.hpp"
#include "shell/runtime.hpp"
#include "sso/callback_request.hpp"
#include "sso/exchange.hpp"
#include "sso/result_page.hpp"
#include "sso/sso_state.hpp"

namespace murvex::sso {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kMaxRequestLine = 8 * 1024;
// What is read of a connection after its answer, at most.
constexpr size_t kMaxDrained = 32 * 1024;
// While a sign-in is served, the longest wait between two looks at its cancel flag and its time.
constexpr int kPollMs = 120;
// Connections waiting for their request line at once; a further one replaces the oldest.
constexpr size_t kMaxPending = 256;
// How many ended sign-ins a callback is recognised as coming from.
constexpr size_t kRememberedEndedFlows = 32;
// Where the start addresses of sign-ins lie.
constexpr std::string_view kStartPathPrefix = "/login/";

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000 * 60));
}

// An accepted connection whose request line has not fully arrived yet.
struct Pending {
  int fd;
  Clock::time_point deadline;  // when its time to deliver the request line is up
  std::string buffer;
};

enum class Arrival { Waiting, Line, Bad };

// Takes what the connection has sent so far, without waiting. Line: the request line (bytes up to
// and including the first line feed, or to the end of the stream) is in the buffer, cut to it.
// Bad: the stream ended empty, failed, or ran past 8 KiB without a line feed.
Arrival read_available(Pending& p) {
  char chunk[1024];
  for (;;) {
    ssize_t n = ::recv(p.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      p.buffer.append(chunk, n);
      if (auto lf = p.buffer.find('\n'); lf != std::string::npos) {
        p.buffer.resize(lf + 1);
        // Whatever else the client sent (its headers) is read too, so that closing after the
        // answer does not reset the connection before the client has read it.
        for (size_t extra = 0; extra < kMaxRequestLine;) {
          ssize_t more = ::recv(p.fd, chunk, sizeof chunk, MSG_DONTWAIT);
          if (more <= 0) break;
          extra += static_cast<size_t>(more);
        }
        return Arrival::Line;
      }
      if (p.buffer.size() > kMaxRequestLine) return Arrival::Bad;
      continue;
    }
    if (n == 0) return p.buffer.empty() ? Arrival::Bad : Arrival::Line;
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? Arrival::Waiting : Arrival::Bad;
  }
}

// Writes the answer, ends the sending side and reads what the client still sends, so that closing
// does not reset the connection before the answer is read; waits for room to write and for the
// client to finish only while `patience` lasts. Failures are ignored.
void write_answer(int fd, std::string_view bytes, std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && remaining_ms(deadline) > 0) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, remaining_ms(deadline));
      continue;
    }
    return;
  }
  ::shutdown(fd, SHUT_WR);
  const auto drain_deadline = Clock::now() + std::min(patience, std::chrono::milliseconds(300));
  char sink[1024];
  // A client that never stops sending would keep this loop reading, and the flow waiting, for as
  // long as it likes: past this much the connection is closed whatever it still sends.
  for (size_t drained = 0; drained < kMaxDrained;) {
    ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n > 0) {
      drained += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || remaining_ms(drain_deadline) == 0) return;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, remaining_ms(drain_deadline));
  }
}

// Answers that leave the sign-in waiting are written without waiting: a client that does not read
// must not hold up the others.
void respond_status(int fd, int status, std::string_view reason) {
  write_answer(fd, fmt::format("HTTP/1.1 {} {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status, reason),
               std::chrono::milliseconds(0));
}

// The browser's way from its start address to the login page; never kept by the browser's cache.
void respond_redirect(int fd, std::string_view location) {
  write_answer(fd,
               fmt::format("HTTP/1.1 302 Found\r\nLocation: {}\r\nCache-Control: no-store\r\nContent-Length: 0\r\n"
                           "Connection: close\r\n\r\n",
                           location),
               std::chrono::milliseconds(0));
}

// The result page ends the sign-in: it may take its time to reach the browser. The page of an ended
// sign-in leaves the current one waiting, and so is written without waiting. The browser keeps none
// of it: not in its cache, whose entry would be named by the callback's address with its code, nor
// that address as the referrer of the copy the page moves its tab to.
void respond_page(int fd, ResultPage page) {
  const std::string body = render_result_page(page);
  const bool ended = page == ResultPage::Expired;
  write_answer(fd,
               fmt::format("HTTP/1.1 {}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\n"
                           "Content-Security-Policy: {}\r\nReferrer-Policy: no-referrer\r\nCache-Control: no-store\r\n"
                           "Connection: close\r\n\r\n{}",
                           ended ? "410 Gone" : "200 OK", body.size(), result_page_policy(), body),
               ended ? std::chrono::milliseconds(0) : std::chrono::milliseconds(2000));
}

std::string error_code_for(const std::string& error) {
  if (error == "rate_limited" || error == "conflict" || error == "banned" || error == "failed") return error;
  return "failed";
}

bool cancelled(const SignInFlow& flow) { return flow.cancel->load(std::memory_order_acquire); }

// Ends a connection that did not deliver its request line. One that sent nothing at all is closed
// without an answer: browsers open connections ahead of a request they expect, set aside one that the
// server has closed, but send their next request on one that holds an answer already and show that
// answer (a 400) in place of the page, here the callback of a user who took their time on the login
// page.
void refuse(const Pending& p) {
  if (!p.buffer.empty()) respond_status(p.fd, 400, "Bad Request");
  ::close(p.fd);
}

struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

// The connections of the port, served together: each has its own time to deliver its request line,
// so idle connections (browsers open speculative ones) never hold up the browser's real request.
class Connections {
 public:
  Connections(shell::App& app, int listener, int wake, std::chrono::milliseconds request_wait)
      : app_(app), listener_(listener), wake_(wake), request_wait_(request_wait) {}
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;
  ~Connections() {
    for (auto& p : pending_) ::close(p.fd);
  }

  // Takes every connection waiting on the listener. Connections from another user's processes are
  // closed unanswered: whoever can read the start address (it is on the browser's command line)
  // must learn nothing of the sign-in and never finish it.
  void accept_all() {
    for (;;) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (!app_.connection_from_this_user(fd)) {
        ::close(fd);
        continue;
      }
      if (pending_.size() >= kMaxPending) {
        // The oldest has had the longest to speak.
        refuse(pending_.front());
        pending_.erase(pending_.begin());
      }
      pending_.push_back(Pending{fd, Clock::now() + request_wait_, {}});
    }
  }

  // Reads what has arrived and has every complete request line answered by `handle`; refuses those
  // that failed or whose time is up. Stops early once `stopping` is raised.
  template <class Handle>
  void serve(const Handle& handle, const std::atomic<bool>& stopping) {
    for (std::size_t i = 0; i < pending_.size();) {
      Pending& p = pending_[i];
      Arrival arrival = read_available(p);
      if (arrival == Arrival::Waiting && Clock::now() < p.deadline) {
        ++i;
        continue;
      }
      if (arrival == Arrival::Line) {
        const int fd = p.fd;
        std::string line = std::move(p.buffer);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        handle(fd, line);
        ::close(fd);
      } else {
        refuse(p);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (stopping.load(std::memory_order_acquire)) return;
    }
  }

  // Waits until the listener, the wake-up pipe or a connection has something, a connection's time
  // is up, or `limit` (without one, for as long as that takes).
  void wait(std::optional<Clock::time_point> limit) {
    std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (const auto& p : pending_) {
      fds.push_back({p.fd, POLLIN, 0});
      limit = limit ? std::min(*limit, p.deadline) : p.deadline;
    }
    ::poll(fds.data(), fds.size(), limit ? std::max(1, remaining_ms(*limit)) : -1);
  }

 private:
  shell::App& app_;
  const int listener_, wake_;
  const std::chrono::milliseconds request_wait_;
  std::vector<Pending> pending_;
};

}  // namespace

SignInFlow CallbackServer::Flows::end_current() {
  SignInFlow flow = std::move(current->flow);
  current.reset();
  ended_states.push_back(flow.expected_state);
  if (ended_states.size() > kRememberedEndedFlows) ended_states.pop_front();
  return flow;
}

Result<std::shared_ptr<CallbackServer>> CallbackServer::open(shell::App& app, std::chrono::milliseconds request_wait) {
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
  int flags = ::fcntl(listener.fd, F_GETFL);
  if (flags < 0 || ::fcntl(listener.fd, F_SETFL, flags | O_NONBLOCK) != 0)
    return fail("设置监听模式失败：" + errno_text(errno));
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail("本地端口监听失败：" + errno_text(errno));

  std::shared_ptr<CallbackServer> server(
      new CallbackServer(app, listener.release(), wake[0], wake[1], ntohs(addr.sin_port), request_wait));
  try {
    server->thread_ = std::thread([s = server.get()] { s->run(); });
  } catch (const std::system_error& e) {
    fatal(std::string("cannot start the sign-in listener thread: ") + e.what());
  }
  return server;
}

CallbackServer::CallbackServer(shell::App& app, int listener, int wake_read, int wake_write, std::uint16_t port,
                               std::chrono::milliseconds request_wait)
    : app_(app),
      listener_(listener),
      wake_read_(wake_read),
      wake_write_(wake_write),
      port_(port),
      request_wait_(request_wait) {}

CallbackServer::~CallbackServer() {
  stop();
  ::close(wake_read_);
  ::close(wake_write_);
}

void CallbackServer::serve(SignInFlow flow) {
  const auto deadline = Clock::now() + flow.timeout;
  flows_.with([&](Flows& flows) {
    if (cancelled(flow)) return;
    if (flows.current) flows.end_current();
    flows.current = Current{std::move(flow), deadline};
  });
  // A thread that waits without a sign-in starts looking at this one's flag and time.
  wake();
}

void CallbackServer::stop() {
  if (thread_.joinable()) {
    stopping_.store(true, std::memory_order_release);
    wake();
    thread_.join();
  }
  if (listener_ >= 0) ::close(std::exchange(listener_, -1));
}

void CallbackServer::wake() { (void)!::write(wake_write_, "w", 1); }

void CallbackServer::run() {
  Connections connections(app_, listener_, wake_read_, request_wait_);
  while (!stopping_.load(std::memory_order_acquire)) {
    end_flow_if_over();
    connections.accept_all();
    connections.serve([this](int fd, const std::string& line) { handle_request(fd, line); }, stopping_);
    // While a sign-in is served, at most one polling interval, so that a raised cancel flag and the
    // end of its time are seen in time; without one, until a connection or a wake-up comes.
    std::optional<Clock::time_point> limit;
    if (flows_.with([](Flows& flows) { return flows.current.has_value(); }))
      limit = Clock::now() + std::chrono::milliseconds(kPollMs);
    if (!stopping_.load(std::memory_order_acquire)) connections.wait(limit);
    char drained[64];
    while (::read(wake_read_, drained, sizeof drained) > 0) {
    }
  }
}

// A cancelled sign-in ends without a word; one whose time is up reports it and is no longer pending.
void CallbackServer::end_flow_if_over() {
  auto timed_out = flows_.with([](Flows& flows) -> std::shared_ptr<std::atomic<bool>> {
    if (!flows.current) return nullptr;
    if (cancelled(flows.current->flow)) {
      flows.end_current();
      return nullptr;
    }
    if (Clock::now() < flows.current->deadline) return nullptr;
    return flows.end_current().cancel;
  });
  if (!timed_out) return;
  emit_sso_error(app_, "timeout");
  clear_pending_sso(app_, timed_out);
}

void CallbackServer::handle_request(int fd, const std::string& line) {
  auto request = parse_callback_request(line);
  if (request.kind == CallbackRequest::Kind::Malformed) {
    respond_status(fd, 400, "Bad Request");
    return;
  }
  if (request.kind == CallbackRequest::Kind::Other) {
    auto login_url = flows_.with([&](Flows& flows) -> std::optional<std::string> {
      if (flows.current && !cancelled(flows.current->flow) && request.path == flows.current->flow.start_path)
        return flows.current->flow.login_url;
      return std::nullopt;
    });
    // A browser that comes late to the start address of a sign-in that has ended is told so, and
    // sent nowhere.
    if (login_url)
      respond_redirect(fd, *login_url);
    else if (request.path.starts_with(kStartPathPrefix))
      respond_page(fd, ResultPage::Expired);
    else
      respond_status(fd, 204, "No Content");
    return;
  }
  auto state = request.params.find("state");
  // The sign-in this callback ends, if it belongs to the current one. A sign-in cancelled while
  // the request was on its way ends without acting on it.
  auto flow = flows_.with([&](Flows& flows) -> std::optional<SignInFlow> {
    if (flows.current && cancelled(flows.current->flow)) flows.end_current();
    if (!flows.current) return std::nullopt;
    if (state != request.params.end() &&
        std::ranges::find(flows.ended_states, state->second) != flows.ended_states.end())
      return std::nullopt;
    return flows.end_current();
  });
  if (!flow) {
    respond_page(fd, ResultPage::Expired);
    return;
  }
  handle_callback(fd, *flow, request.params);
}

// Answers the page first and acts second.
void CallbackServer::handle_callback(int fd, const SignInFlow& flow, const std::map<std::string, std::string>& params) {
  auto state = params.find("state");
  if (state == params.end() || state->second != flow.expected_state) {
    respond_page(fd, ResultPage::Failure);
    emit_sso_error(app_, "state_mismatch");
  } else if (auto error = params.find("error"); error != params.end()) {
    respond_page(fd, ResultPage::Failure);
    emit_sso_error(app_, error_code_for(error->second));
  } else if (auto code = params.find("code"); code == params.end()) {
    respond_page(fd, ResultPage::Failure);
    emit_sso_error(app_, "failed");
  } else {
    respond_page(fd, ResultPage::Success);
    ExchangeJob job{&app_, flow.api_base, code->second, flow.code_verifier};
    // Account work: on the account lane, never behind the page's requests to a service that stalls.
    app_.runtime().spawn_account([job = std::move(job)]() mutable { exchange_secret_key(std::move(job)); });
  }
  clear_pending_sso(app_, flow.cancel);
}

void clear_pending_sso(shell::App& app, const std::shared_ptr<std::atomic<bool>>& cancel) {
  auto* state = app.state().try_get<SsoState>();
  if (!state) return;
  state->with([&](std::optional<PendingSso>& pending) {
    if (pending && pending->cancelled == cancel) pending.reset();
  });
}

}  // namespace murvex::sso
