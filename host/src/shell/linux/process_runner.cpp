// The POSIX child-process runner: posix_spawn with close-on-exec pipes, one reader thread per
// child that delivers whole lines in order and the termination last, and a kill through a
// process file descriptor so that a pid that was already reaped (and maybe reused) is never
// signalled.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "common/system_error.hpp"
#include "shell/linux/child_environment.hpp"
#include "shell/paths.hpp"
#include "shell/plugins.hpp"

namespace murvex::shell {
namespace {

// Output beyond this many bytes without a line feed is delivered as a line of its own (cut between
// UTF-8 characters, so up to three bytes shorter), so that a child cannot make the host buffer
// without limit.
constexpr std::size_t kMaxLine = 1 << 20;

// Process file descriptors through the system calls (this glibc's header lacks C linkage).
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_signal(int pidfd, int sig) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What the handle and the reader thread share.
struct ChildState {
  pid_t pid = -1;
  std::mutex mutex;  // guards stdin_fd, pidfd and reaped against kill racing the reader's close
  std::condition_variable reaped_changed;
  int pidfd = -1;
  int stdin_fd = -1;
  bool reaped = false;

  ~ChildState() {
    close_fd(stdin_fd);
    close_fd(pidfd);
  }
};

class PosixChild : public Child {
 public:
  explicit PosixChild(std::shared_ptr<ChildState> s) : s_(std::move(s)) {}
  int pid() const override { return s_->pid; }

  Result<void> kill() override {
    std::lock_guard lock(s_->mutex);
    close_fd(s_->stdin_fd);
    if (s_->pidfd < 0) return {};  // already reaped
    if (pidfd_signal(s_->pidfd, SIGKILL) == 0) return {};
    int err = errno;
    if (err == ESRCH) return {};  // exited (zombie or reaped): nothing left to kill
    return fail("结束进程失败：" + errno_text(err));
  }

  bool wait_reaped(std::chrono::milliseconds limit) override {
    std::unique_lock lock(s_->mutex);
    return s_->reaped_changed.wait_for(lock, limit, [&] { return s_->reaped; });
  }

 private:
  std::shared_ptr<ChildState> s_;
};

// Splits one stream into lines and hands each to the callback.
struct LineStream {
  ChildEvent::Kind kind;
  int fd = -1;
  std::string pending;

  void feed(const char* data, std::size_t n, const std::function<void(ChildEvent)>& emit) {
    pending.append(data, n);
    std::size_t start = 0;
    for (;;) {
      auto nl = pending.find('\n', start);
      if (nl == std::string::npos) break;
      emit(ChildEvent{kind, pending.substr(start, nl - start), std::nullopt, std::nullopt});
      start = nl + 1;
    }
    pending.erase(0, start);
    while (pending.size() >= kMaxLine) {
      const std::size_t cut = piece_end();
      emit(ChildEvent{kind, pending.substr(0, cut), std::nullopt, std::nullopt});
      pending.erase(0, cut);
    }
  }
  // Where a piece of at most kMaxLine bytes ends: before the UTF-8 character that the limit would
  // split, so that both pieces keep it whole. Told from the bytes before the limit alone (the byte
  // after it may not have come yet).
  std::size_t piece_end() const {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(pending[at]); };
    std::size_t lead = kMaxLine - 1;
    while (lead > kMaxLine - 4 && (byte(lead) & 0xC0) == 0x80) --lead;
    const unsigned char b = byte(lead);
    const std::size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    return lead + length > kMaxLine ? lead : kMaxLine;  // no UTF-8 there: any cut will do
  }
  void finish(const std::function<void(ChildEvent)>& emit) {
    if (!pending.empty()) emit(ChildEvent{kind, std::move(pending), std::nullopt, std::nullopt});
    pending.clear();
    close_fd(fd);
  }
};

// Reads until both streams end (or, once the child has exited, what they hold by then: a process it
// left behind may keep the pipes open and go on writing), then reaps the child and reports its end.
void reader_loop(std::shared_ptr<ChildState> s, int out_fd, int err_fd, std::function<void(ChildEvent)> emit) {
  std::array<LineStream, 2> streams{LineStream{ChildEvent::Kind::Stdout, out_fd, {}},
                                    LineStream{ChildEvent::Kind::Stderr, err_fd, {}}};
  std::array<char, 65536> buf;
  bool exited = false;
  int pidfd;
  {
    std::lock_guard lock(s->mutex);
    pidfd = s->pidfd;  // stays open until this thread closes it below
  }
  // Reads once, or at most `limit` bytes until they are read; ends the stream at its end or an error.
  auto read_some = [&](LineStream& st, std::optional<std::size_t> limit) {
    for (;;) {
      const std::size_t want = limit ? std::min(buf.size(), *limit) : buf.size();
      ssize_t n = want == 0 ? 0 : ::read(st.fd, buf.data(), want);
      if (n > 0) {
        st.feed(buf.data(), static_cast<std::size_t>(n), emit);
        if (!limit) return;  // back to poll
        *limit -= static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN && !limit) return;
      if (n < 0 && errno != EAGAIN)
        emit(ChildEvent{ChildEvent::Kind::Error, "读取输出失败：" + errno_text(errno), {}, {}});
      st.finish(emit);
      return;
    }
  };
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    std::array<pollfd, 3> fds{};
    nfds_t n = 0;
    for (auto& st : streams) fds[n++] = pollfd{st.fd, POLLIN, 0};  // a negative fd is ignored by poll
    if (!exited) fds[n++] = pollfd{pidfd, POLLIN, 0};
    int r = ::poll(fds.data(), n, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      emit(ChildEvent{ChildEvent::Kind::Error, "等待输出失败：" + errno_text(errno), {}, {}});
      break;
    }
    if (!exited && (fds[2].revents & POLLIN)) {
      exited = true;
      // Everything the child wrote is in the pipe now: that much is read, then the stream ends.
      for (auto& st : streams) {
        if (st.fd < 0) continue;
        int held = 0;
        if (::ioctl(st.fd, FIONREAD, &held) != 0 || held < 0) held = 0;
        read_some(st, static_cast<std::size_t>(held));
      }
      continue;
    }
    for (std::size_t i = 0; i < 2; ++i)
      if (streams[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) read_some(streams[i], std::nullopt);
  }
  for (auto& st : streams) st.finish(emit);

  int status = 0;
  pid_t w;
  do w = ::waitpid(s->pid, &status, 0);
  while (w < 0 && errno == EINTR);
  {
    std::lock_guard lock(s->mutex);
    close_fd(s->pidfd);  // reaped: from now on kill() has nothing to signal
    s->reaped = true;
  }
  s->reaped_changed.notify_all();
  ChildEvent end{ChildEvent::Kind::Terminated, {}, std::nullopt, std::nullopt};
  if (w < 0) {
    emit(ChildEvent{ChildEvent::Kind::Error, "等待进程结束失败：" + errno_text(errno), {}, {}});
  } else if (WIFEXITED(status)) {
    end.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  emit(std::move(end));
}

class PosixRunner : public ProcessRunner {
 public:
  std::filesystem::path sidecar_path(const std::string& name) override {
    auto dir = executable_dir();
    if (!dir || !dir->is_absolute()) return {};
    return *dir / name;
  }

  Result<std::shared_ptr<Child>> spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                                       std::function<void(ChildEvent)> on_event) override {
    const std::string prog = program.string();
    if (prog.empty()) return fail("无法启动进程：可执行文件路径未知");
    // A bare name is looked up on the search path; anything else is taken as a path.
    const bool search = prog.find('/') == std::string::npos;

    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return fail("无法启动进程：" + errno_text(errno));
    if (::pipe2(out, O_CLOEXEC) != 0) {
      int e = errno;
      ::close(in[0]), ::close(in[1]);
      return fail("无法启动进程：" + errno_text(e));
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
      int e = errno;
      ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
      return fail("无法启动进程：" + errno_text(e));
    }
    auto close_all = [&] {
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    };

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    // dup2 onto 0/1/2 clears close-on-exec there; every other descriptor of ours stays closed.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    // Descriptors that others opened without close-on-exec (libraries, our own parent) stay out too.
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    // Every signal back to its default (glibc keeps its two internal real-time signals to itself)
    // and nothing blocked.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(prog.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<char*> envp = child_environment();
    pid_t pid = -1;
    int rc = search ? ::posix_spawnp(&pid, prog.c_str(), &fa, &attr, argv.data(), envp.data())
                    : ::posix_spawn(&pid, prog.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      close_all();
      return fail("无法启动 " + prog + "：" + errno_text(rc));
    }
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, ::fcntl(err[0], F_GETFL) | O_NONBLOCK);

    auto state = std::make_shared<ChildState>();
    state->pid = pid;
    state->stdin_fd = in[1];
    // Our unreaped child: its pid cannot be reused before the reader reaps it.
    state->pidfd = open_pidfd(pid);
    if (state->pidfd < 0) {
      int e = errno;
      ::kill(pid, SIGKILL);
      int st;
      while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
      ::close(out[0]), ::close(err[0]);
      return fail("无法启动 " + prog + "：" + errno_text(e));
    }
    ::fcntl(state->pidfd, F_SETFD, FD_CLOEXEC);

    try {
      std::thread(reader_loop, state, out[0], err[0], std::move(on_event)).detach();
    } catch (const std::system_error& e) {
      fatal(std::string("cannot start the child reader thread: ") + e.what());
    }
    return std::shared_ptr<Child>(std::make_shared<PosixChild>(state));
  }
};

}  // namespace

std::unique_ptr<ProcessRunner> make_process_runner() { return std::make_unique<PosixRunner>(); }

}  // namespace murvex::shell
