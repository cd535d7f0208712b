/*
 * Forks a child that closes every inherited descriptor except the pipe's write end, drops to
 * kOtherUser and runs the body, while the parent keeps the pid and the pipe's read end. Reading,
 * waiting and killing all go through those two handles, and wait() clears the pid so the
 * destructor neither kills nor reaps twice.
 */
#include "support/other_user.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <utility>

namespace murvex::testing {

// The moved-from object gets -1 in both, so its destructor does nothing.
OtherUserProcess::OtherUserProcess(OtherUserProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), report_(std::exchange(other.report_, -1)) {}

OtherUserProcess::~OtherUserProcess() {
  if (pid_ > 0) {
    kill();
    (void)wait();
  }
  if (report_ >= 0) ::close(report_);
}

std::optional<char> OtherUserProcess::read_report(std::chrono::milliseconds limit) {
  pollfd p{report_, POLLIN, 0};
  char byte = 0;
  // A timeout, a poll error, or a read of zero bytes after the child closed its end all give
  // nothing.
  if (::poll(&p, 1, static_cast<int>(limit.count())) != 1 || ::read(report_, &byte, 1) != 1) return std::nullopt;
  return byte;
}

int OtherUserProcess::wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t done;
  // Retried on EINTR.
  do done = ::waitpid(pid_, &status, 0);
  while (done < 0 && errno == EINTR);
  // Cleared even on failure, so a later kill cannot signal a reused pid.
  pid_ = -1;
  return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void OtherUserProcess::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

OtherUserProcess start_as_other_user(const std::function<int(int report)>& body) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    // Nothing of the test's: a copy of a listening socket, say, would keep its port bound.
    const int keep = report[1];
    ::close_range(3, static_cast<unsigned>(keep) - 1, 0);
    ::close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
    ::fcntl(keep, F_SETFD, 0);
    // Groups and gid change first: once setresuid drops root, they could no longer change.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
        ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
      ::_exit(125);
    ::_exit(body(keep));
  }
  ::close(report[1]);
  return OtherUserProcess(pid, report[0]);
}

int run_as_other_user(const std::function<int()>& body) {
  // The report descriptor is ignored.
  return start_as_other_user([&](int) { return body(); }).wait();
}

}  // namespace murvex::testing
