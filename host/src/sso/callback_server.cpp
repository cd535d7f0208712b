#include "sso/callback_server.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "auth/url.hpp"
#include "common/encoding.hpp"
#include "shell/runtime.hpp"
#include "sso/exchange.hpp"
#include "sso/result_page.hpp"
#include "sso/sso_state.hpp"

namespace murvex::sso {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kMaxRequestLine = 8 * 1024;
constexpr int kPollMs = 120;

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000 * 60));
}

struct Connection {
  int fd;
  ~Connection() { ::close(fd); }
};

// Reads the request line: bytes up to and including the first line feed, or to the end of the
// stream. Nothing when the line does not arrive in time, fails, or is longer than 8 KiB.
std::optional<std::string> read_request_line(int fd, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  std::string buffer;
  char chunk[1024];
  for (;;) {
    size_t room = std::min(sizeof chunk, kMaxRequestLine + 1 - buffer.size());
    ssize_t n = ::recv(fd, chunk, room, 0);
    if (n > 0) {
      buffer.append(chunk, n);
      if (auto lf = buffer.find('\n'); lf != std::string::npos) return buffer.substr(0, lf + 1);
      if (buffer.size() > kMaxRequestLine) return std::nullopt;
      continue;
    }
    if (n == 0) return buffer.empty() ? std::nullopt : std::optional<std::string>(buffer);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::nullopt;
    int left = remaining_ms(deadline);
    if (left == 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, left);
  }
}

// Writes the whole answer (waiting briefly when the socket is full), ends the sending side and
// reads what the client still sends, so that closing does not reset the connection before the
// answer is read. Failures are ignored.
void write_answer(int fd, std::string_view bytes) {
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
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
  const auto drain_deadline = Clock::now() + std::chrono::milliseconds(300);
  char sink[1024];
  for (;;) {
    ssize_t n = ::recv(fd, sink, sizeof sink, 0);
    if (n > 0) continue;
    if (n == 0) return;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || remaining_ms(drain_deadline) == 0) return;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, remaining_ms(drain_deadline));
  }
}

void respond_status(int fd, int status, std::string_view reason) {
  write_answer(fd, fmt::format("HTTP/1.1 {} {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status, reason));
}

void respond_html(int fd, bool success) {
  std::string page = render_result_page(success);
  write_answer(fd, fmt::format("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\n"
                               "Connection: close\r\n\r\n{}",
                               page.size(), page));
}

std::vector<std::string_view> split_whitespace(std::string_view line) {
  // ASCII white space and the two-byte Unicode spaces that a UTF-8 line may hold are separators.
  std::vector<std::string_view> tokens;
  size_t i = 0;
  auto space_len = [&](size_t at) -> size_t {
    unsigned char c = line[at];
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && at + 1 < line.size() &&
        (static_cast<unsigned char>(line[at + 1]) == 0x85 || static_cast<unsigned char>(line[at + 1]) == 0xA0))
      return 2;
    if (c == 0xE3 && at + 2 < line.size() && static_cast<unsigned char>(line[at + 1]) == 0x80 &&
        static_cast<unsigned char>(line[at + 2]) == 0x80)
      return 3;
    if (c == 0xE2 && at + 2 < line.size()) {
      unsigned char b = line[at + 1], d = line[at + 2];
      if (b == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)) return 3;
      if (b == 0x81 && d == 0x9F) return 3;
    }
    if (c == 0xE1 && at + 2 < line.size() && static_cast<unsigned char>(line[at + 1]) == 0x9A &&
        static_cast<unsigned char>(line[at + 2]) == 0x80)
      return 3;
    return 0;
  };
  while (i < line.size()) {
    size_t n = space_len(i);
    if (n) {
      i += n;
      continue;
    }
    size_t start = i;
    while (i < line.size() && space_len(i) == 0) ++i;
    tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// The keys code, state and error of an application/x-www-form-urlencoded query; the last value wins.
std::map<std::string, std::string> callback_params(std::string_view query) {
  std::map<std::string, std::string> params;
  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    auto piece = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    start = amp == std::string_view::npos ? query.size() + 1 : amp + 1;
    if (piece.empty()) continue;
    size_t eq = piece.find('=');
    auto decode = [](std::string_view s) {
      std::string plus(s);
      for (auto& c : plus)
        if (c == '+') c = ' ';
      return utf8_lossy(auth::percent_decode(plus));
    };
    std::string key = decode(piece.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : decode(piece.substr(eq + 1));
    if (key == "code" || key == "state" || key == "error") params[key] = value;
  }
  return params;
}

std::string error_code_for(const std::string& error) {
  if (error == "rate_limited" || error == "conflict" || error == "banned" || error == "failed") return error;
  return "failed";
}

bool cancelled(const CallbackServerContext& ctx) { return ctx.cancel->load(std::memory_order_acquire); }

// Serves one connection; true when it was the "/callback" request that ends the flow.
bool handle_connection(CallbackServerContext& ctx, int fd) {
  auto line = read_request_line(fd, ctx.request_wait);
  if (!line || !is_valid_utf8(*line)) {
    respond_status(fd, 400, "Bad Request");
    return false;
  }
  auto tokens = split_whitespace(*line);
  if (tokens.size() < 2) {
    respond_status(fd, 400, "Bad Request");
    return false;
  }
  auto url = auth::parse_url("http://localhost" + std::string(tokens[1]));
  if (!url) {
    respond_status(fd, 400, "Bad Request");
    return false;
  }
  if (url->path != "/callback") {
    respond_status(fd, 204, "No Content");
    return false;
  }
  auto params = callback_params(url->query.value_or(""));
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
    ctx.app->runtime().spawn([job = std::move(job)]() mutable { exchange_secret_key(std::move(job)); });
  }
  clear_pending_sso(*ctx.app, ctx.cancel);
  return true;
}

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
  if (cancelled(ctx)) return;
  for (;;) {
    if (Clock::now() >= deadline) {
      emit_sso_error(*ctx.app, "timeout");
      clear_pending_sso(*ctx.app, ctx.cancel);
      return;
    }
    int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Nothing waiting: wait for a connection for at most one polling interval.
        pollfd p{listener.fd, POLLIN, 0};
        ::poll(&p, 1, std::min(kPollMs, std::max(1, remaining_ms(deadline))));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      }
    } else {
      Connection connection{fd};
      if (handle_connection(ctx, connection.fd)) return;
    }
    if (cancelled(ctx)) return;
  }
}

}  // namespace murvex::sso
