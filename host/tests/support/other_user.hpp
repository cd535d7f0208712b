// Code run as another local user, for the tests of what another user can and cannot do: a child
// process that drops to uid and gid 65534 and runs a function there. Becoming another user needs
// root; without it such a test is skipped, always by the one rule below.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>

namespace murvex::testing {

inline constexpr uid_t kOtherUser = 65534;

// The skip rule of every test that needs another user.
#define MURVEX_SKIP_WITHOUT_ANOTHER_USER() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user (uid 65534)"

// A child process running as the other user: it holds no descriptor of the test's but standard
// input, output and error and the write end of its report pipe. It runs the function given and exits
// with its result (125 when it could not become the other user). The child is a copy of a process
// that may have threads: what the function calls must not wait for a lock another thread held at the
// copy (system calls never do).
class OtherUserProcess {
 public:
  OtherUserProcess(pid_t pid, int report) : pid_(pid), report_(report) {}
  OtherUserProcess(OtherUserProcess&& other) noexcept;
  OtherUserProcess(const OtherUserProcess&) = delete;
  OtherUserProcess& operator=(const OtherUserProcess&) = delete;
  // Kills the child when it still runs.
  ~OtherUserProcess();

  // One byte the child wrote to its report pipe; nothing when it ended or the time passed first.
  std::optional<char> read_report(std::chrono::milliseconds limit);
  // Waits for the child's end: its exit status, or -1 when it did not exit by itself.
  int wait();
  void kill();

 private:
  pid_t pid_;
  int report_;
};

// Starts `body` as the other user; the argument is the write end of the report pipe.
OtherUserProcess start_as_other_user(const std::function<int(int report)>& body);
// Runs `body` as the other user and waits: its exit status, or -1 when it did not exit by itself.
int run_as_other_user(const std::function<int()>& body);

}  // namespace murvex::testing
