#include "shell/linux/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/json.hpp"
#include "common/system_error.hpp"

namespace murvex::shell {
namespace {

constexpr std::size_t kMaxMessage = 64 * 1024;
constexpr int kIoTimeoutMs = 2000;

Result<void> ensure_private_dir(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("cannot create " + dir.string() + ": " + errno_text(errno));
  struct stat st{};
  if (::lstat(dir.c_str(), &st) != 0) return fail("cannot inspect " + dir.string() + ": " + errno_text(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return fail(dir.string() + " is not a directory of this user");
  if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    return fail("cannot restrict " + dir.string() + ": " + errno_text(errno));
  return {};
}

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
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

// The second instance's side: send {args, cwd}, close the write side, wait for the one-byte ack.
enum class Contact { Delivered, NoInstance, Failed };
Contact contact(const std::filesystem::path& path, const std::string& message) {
  sockaddr_un addr;
  if (!fill_address(path, addr)) return Contact::Failed;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Contact::Failed;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int e = errno;
    ::close(fd);
    return (e == ECONNREFUSED || e == ENOENT) ? Contact::NoInstance : Contact::Failed;
  }
  bool ok = write_all(fd, message);
  ::shutdown(fd, SHUT_WR);
  char ack = 0;
  ok = ok && wait_fd(fd, POLLIN) && ::recv(fd, &ack, 1, 0) == 1 && ack == '1';
  ::close(fd);
  return ok ? Contact::Delivered : Contact::Failed;
}

}  // namespace

bool peer_uid_allowed(uid_t peer, uid_t self) { return peer == self; }

Result<std::unique_ptr<SingleInstanceGuard>> SingleInstanceGuard::acquire(const std::filesystem::path& dir,
                                                                          const std::vector<std::string>& args,
                                                                          const std::string& cwd) {
  MURVEX_TRY(ensure_private_dir(dir));
  auto path = dir / "instance.sock";
  const std::string message = Json{{"args", args}, {"cwd", cwd}}.dump();
  for (int attempt = 0; attempt < 3; ++attempt) {
    switch (contact(path, message)) {
      case Contact::Delivered:
        return std::unique_ptr<SingleInstanceGuard>();
      case Contact::Failed:
        return fail("the running instance did not answer on " + path.string());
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
      return std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard(fd, path));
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

void SingleInstanceGuard::serve(OnSecond on_second) {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || !peer_uid_allowed(cred.uid, ::getuid())) {
      ::close(peer);
      continue;
    }
    std::string data;
    char buf[4096];
    bool complete = false;
    while (data.size() < kMaxMessage && wait_fd(peer, POLLIN)) {
      ssize_t n = ::recv(peer, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        complete = n == 0;
        break;
      }
      data.append(buf, static_cast<std::size_t>(n));
    }
    Json doc = complete ? Json::parse(data, nullptr, false) : Json();
    std::vector<std::string> args;
    std::string cwd;
    bool valid = doc.is_object() && doc.contains("args") && doc["args"].is_array() && doc.contains("cwd") &&
                 doc["cwd"].is_string();
    if (valid) {
      for (const auto& a : doc["args"])
        if (a.is_string()) args.push_back(a.get<std::string>());
      cwd = doc["cwd"].get<std::string>();
      write_all(peer, "1");
    }
    ::close(peer);
    if (valid && on_second) on_second(std::move(args), std::move(cwd));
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
