#include "shell/linux/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "common/json.hpp"
#include "common/private_directory.hpp"
#include "common/system_error.hpp"

namespace murvex::shell {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxMessage = 64 * 1024;
// How long a later launch may take to hand over its message, in all; and how long it waits for
// the running instance's acknowledgement.
constexpr auto kClientTime = std::chrono::milliseconds(2000);
constexpr int kIoTimeoutMs = 2000;
// Later launches served at once; a further one waits in the listen queue.
constexpr std::size_t kMaxClients = 16;

bool fill_address(const std::filesystem::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

bool wait_fd(int fd, short events) {
  pollfd p{fd, events, 0};
  int r;
  do r = ::poll(&p, 1, kIoTimeoutMs);
  while (r < 0 && errno == EINTR);
  return r > 0;
}

bool write_all(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    if (!wait_fd(fd, POLLOUT)) return false;
    ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

// The later launch's side: send {args, cwd}, close the write side, wait for the one-byte ack.
enum class Contact { Delivered, NoInstance, Unanswered, Failed };
Contact contact(const std::filesystem::path& path, const std::string& message) {
  sockaddr_un addr;
  if (!fill_address(path, addr)) return Contact::Failed;
  // Non-blocking: a listener whose queue is full answers at once instead of holding this launch.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Contact::Failed;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = errno;
    ::close(fd);
    return (e == ECONNREFUSED || e == ENOENT) ? Contact::NoInstance : Contact::Unanswered;
  }
  bool ok = write_all(fd, message);
  ::shutdown(fd, SHUT_WR);
  char ack = 0;
  ok = ok && wait_fd(fd, POLLIN) && ::recv(fd, &ack, 1, 0) == 1 && ack == '1';
  ::close(fd);
  return ok ? Contact::Delivered : Contact::Unanswered;
}

// One later launch being served: its message so far and the moment its time is up.
struct Client {
  int fd;
  pid_t pid;
  Clock::time_point deadline;
  std::string data;
};

enum class Read { More, Complete, Broken };

// Takes what the client has sent so far without waiting.
Read read_available(Client& c) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      c.data.append(buf, static_cast<std::size_t>(n));
      if (c.data.size() > kMaxMessage) return Read::Broken;
      continue;
    }
    if (n == 0) return Read::Complete;
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? Read::More : Read::Broken;
  }
}

struct Message {
  std::vector<std::string> args;
  std::string cwd;
};

std::optional<Message> read_message(std::string_view text) {
  auto doc = parse_json(text);
  if (!doc || !doc->is_object()) return std::nullopt;
  auto args = doc->find("args");
  auto cwd = doc->find("cwd");
  if (args == doc->end() || !args->is_array() || cwd == doc->end() || !cwd->is_string()) return std::nullopt;
  Message m;
  for (const auto& a : *args)
    if (a.is_string()) m.args.push_back(a.get<std::string>());
  m.cwd = cwd->get<std::string>();
  return m;
}

}  // namespace

bool peer_uid_allowed(uid_t peer, uid_t self) { return peer == self; }

Result<InstanceClaim> SingleInstanceGuard::acquire(const std::filesystem::path& dir,
                                                   const std::vector<std::string>& args, const std::string& cwd) {
  MURVEX_TRY(claim_private_directory(dir));
  auto path = dir / "instance.sock";
  const std::string message = json_text(Json{{"args", args}, {"cwd", cwd}});
  for (int attempt = 0; attempt < 3; ++attempt) {
    switch (contact(path, message)) {
      case Contact::Delivered:
        return InstanceClaim{InstanceClaim::Role::HandedOver, nullptr};
      case Contact::Unanswered:
        return InstanceClaim{InstanceClaim::Role::Unanswered, nullptr};
      case Contact::Failed:
        return fail("cannot reach the single-instance socket " + path.string());
      case Contact::NoInstance:
        break;
    }
    // Nobody listens: a socket file left by an ended process is removed, then this process binds.
    ::unlink(path.c_str());
    sockaddr_un addr;
    if (!fill_address(path, addr)) return fail("socket path too long: " + path.string());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::string("socket: ") + errno_text(errno));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0)
      return InstanceClaim{InstanceClaim::Role::Primary,
                           std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard(fd, path))};
    int e = errno;
    ::close(fd);
    if (e != EADDRINUSE) return fail(std::string("bind: ") + errno_text(e));
    // Another process bound it between our connect and bind: talk to it instead.
  }
  return fail("cannot settle the single-instance socket " + path.string());
}

SingleInstanceGuard::~SingleInstanceGuard() { release(); }

void SingleInstanceGuard::start(OnSecond on_second) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) fatal("single instance: pipe failed");
  thread_ = std::thread([this, cb = std::move(on_second)]() mutable { serve(std::move(cb)); });
}

// Later launches are served together: each has kClientTime in all to deliver its message, and one
// process has at most one connection served at a time, so no client, however slow, holds up another.
void SingleInstanceGuard::serve(OnSecond on_second) {
  std::vector<Client> clients;
  auto close_all = [&] {
    for (auto& c : clients) ::close(c.fd);
    clients.clear();
  };
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({wake_[0], POLLIN, 0});
    fds.push_back({clients.size() < kMaxClients ? fd_ : -1, POLLIN, 0});
    int timeout = -1;
    const auto now = Clock::now();
    for (const auto& c : clients) {
      fds.push_back({c.fd, POLLIN, 0});
      auto left = std::chrono::ceil<std::chrono::milliseconds>(c.deadline - now).count();
      int ms = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
      timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      close_all();
      return;
    }
    if (fds[0].revents) {
      close_all();
      return;
    }

    std::vector<Message> delivered;
    const auto after = Clock::now();
    // Backwards, so that removing a client leaves the positions of those still to visit unchanged.
    for (std::size_t i = clients.size(); i-- > 0;) {
      Client& c = clients[i];
      Read state = fds[2 + i].revents ? read_available(c) : Read::More;
      if (state == Read::Complete) {
        if (auto m = read_message(c.data)) {
          (void)::send(c.fd, "1", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          delivered.push_back(std::move(*m));
        }
      }
      if (state != Read::More || after >= c.deadline) {
        ::close(c.fd);
        clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }

    if (fds[1].revents & POLLIN) {
      int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (peer >= 0) {
        ucred cred{};
        socklen_t len = sizeof cred;
        bool ok = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
                  peer_uid_allowed(cred.uid, ::getuid()) &&
                  std::ranges::none_of(clients, [&](const Client& c) { return c.pid == cred.pid; });
        if (ok)
          clients.push_back(Client{peer, cred.pid, Clock::now() + kClientTime, {}});
        else
          ::close(peer);
      }
    }

    std::reverse(delivered.begin(), delivered.end());
    if (on_second)
      for (auto& m : delivered) on_second(std::move(m.args), std::move(m.cwd));
  }
}

void SingleInstanceGuard::release() {
  if (released_.exchange(true)) return;
  if (wake_[1] >= 0) {
    char c = 0;
    [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  for (int& f : wake_)
    if (f >= 0) ::close(f), f = -1;
  fd_ = -1;
}

}  // namespace murvex::shell
