#include "sso/callback_server.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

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
constexpr int kPollMs = 120;
// Connections waiting for their request line at once; a further one replaces the oldest.
constexpr size_t kMaxPending = 256;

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

// Answers that leave the flow waiting are written without waiting: a client that does not read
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

// The result page ends the flow: it may take its time to reach the browser.
void respond_html(int fd, bool success) {
  std::string page = render_result_page(success);
  write_answer(fd,
               fmt::format("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\n"
                           "Connection: close\r\n\r\n{}",
                           page.size(), page),
               std::chrono::seconds(2));
}

std::string error_code_for(const std::string& error) {
  if (error == "rate_limited" || error == "conflict" || error == "banned" || error == "failed") return error;
  return "failed";
}

bool cancelled(const CallbackServerContext& ctx) { return ctx.cancel->load(std::memory_order_acquire); }

// Answers one request line; true when it was the "/callback" request that ends the flow.
bool handle_request(CallbackServerContext& ctx, int fd, const std::string& line) {
  auto request = parse_callback_request(line);
  if (request.kind == CallbackRequest::Kind::Malformed) {
    respond_status(fd, 400, "Bad Request");
    return false;
  }
  if (request.kind == CallbackRequest::Kind::Other) {
    if (request.path == ctx.start_path)
      respond_redirect(fd, ctx.login_url);
    else
      respond_status(fd, 204, "No Content");
    return false;
  }
  const auto& params = request.params;
  // A flow cancelled while this request was on its way ends without acting on it.
  if (cancelled(ctx)) {
    respond_html(fd, false);
    return true;
  }
  auto state = params.find("state");
  if (state == params.end() || state->second != ctx.expected_state) {
    respond_html(fd, false);
    emit_sso_error(*ctx.app, "state_mismatch");
  } else if (auto error = params.find("error"); error != params.end()) {
    respond_html(fd, false);
    emit_sso_error(*ctx.app, error_code_for(error->second));
  } else if (auto code = params.find("code"); code == params.end()) {
    respond_html(fd, false);
    emit_sso_error(*ctx.app, "failed");
  } else {
    respond_html(fd, true);
    ExchangeJob job{ctx.app, ctx.api_base, code->second, ctx.code_verifier};
    // The exchange waits on the service and on the credential store: the blocking pool's work.
    ctx.app->runtime().spawn_blocking([job = std::move(job)]() mutable { exchange_secret_key(std::move(job)); });
  }
  clear_pending_sso(*ctx.app, ctx.cancel);
  return true;
}

// The connections of one flow, served together: each has its own time to deliver its request line,
// so idle connections (browsers open speculative ones) never hold up the browser's real request.
class Connections {
 public:
  ~Connections() {
    for (auto& p : pending_) ::close(p.fd);
  }

  // Takes every connection waiting on the listener. Connections from another user's processes are
  // closed unanswered: whoever can read the start address (it is on the browser's command line)
  // must learn nothing of the sign-in and never finish it.
  void accept_all(CallbackServerContext& ctx, int listener) {
    for (;;) {
      int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (!ctx.app->connection_from_this_user(fd)) {
        ::close(fd);
        continue;
      }
      if (pending_.size() >= kMaxPending) {
        // The oldest has had the longest to speak.
        respond_status(pending_.front().fd, 400, "Bad Request");
        ::close(pending_.front().fd);
        pending_.erase(pending_.begin());
      }
      pending_.push_back(Pending{fd, Clock::now() + ctx.request_wait, {}});
    }
  }

  // Reads what has arrived and answers every connection whose request line is complete, which
  // failed, or whose time is up; true once the "/callback" request has ended the flow.
  bool serve(CallbackServerContext& ctx) {
    for (std::size_t i = 0; i < pending_.size();) {
      Pending& p = pending_[i];
      Arrival arrival = read_available(p);
      if (arrival == Arrival::Waiting && Clock::now() < p.deadline) {
        ++i;
        continue;
      }
      const int fd = p.fd;
      std::string line = std::move(p.buffer);
      pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
      bool ended = false;
      if (arrival == Arrival::Line)
        ended = handle_request(ctx, fd, line);
      else
        respond_status(fd, 400, "Bad Request");
      ::close(fd);
      if (ended || cancelled(ctx)) return ended;
    }
    return false;
  }

  // Waits until the listener or a connection has something, a connection's time is up, or `limit`.
  void wait(int listener, Clock::time_point limit) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const auto& p : pending_) {
      fds.push_back({p.fd, POLLIN, 0});
      limit = std::min(limit, p.deadline);
    }
    ::poll(fds.data(), fds.size(), std::max(1, remaining_ms(limit)));
  }

 private:
  std::vector<Pending> pending_;
};

}  // namespace

void clear_pending_sso(shell::App& app, const std::shared_ptr<std::atomic<bool>>& cancel) {
  auto* state = app.state().try_get<SsoState>();
  if (!state) return;
  state->with([&](std::optional<PendingSso>& pending) {
    if (pending && pending->cancelled == cancel) pending.reset();
  });
}

void run_callback_server(CallbackServerContext ctx) {
  struct Listener {
    int fd;
    ~Listener() { ::close(fd); }
  } listener{ctx.listener};
  const auto deadline = Clock::now() + ctx.timeout;
  Connections connections;
  if (cancelled(ctx)) return;
  for (;;) {
    if (Clock::now() >= deadline) {
      emit_sso_error(*ctx.app, "timeout");
      clear_pending_sso(*ctx.app, ctx.cancel);
      return;
    }
    connections.accept_all(ctx, listener.fd);
    if (connections.serve(ctx)) return;
    if (cancelled(ctx)) return;
    // At most one polling interval, so that a raised cancel flag is seen in time.
    connections.wait(listener.fd, std::min(deadline, Clock::now() + std::chrono::milliseconds(kPollMs)));
  }
}

}  // namespace murvex::sso
