// The async runtime: worker threads for timers, a pool for work that waits (requests to the service,
// child processes), so that a burst of waiting never delays a timer, and a lane of its own for the
// account's work (logout, the sign-in's code exchange), so that requests which stall never delay it.
// Asio stays inside runtime.cpp: this header is included wherever a task is started.
#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace murvex::shell {

class Runtime {
 public:
  explicit Runtime(unsigned workers = 0, unsigned blocking_threads = 16, unsigned account_threads = 4);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs work that may block for long (a request, a child process) on the blocking pool; detached.
  void spawn_blocking(std::function<void()> task);
  // Runs the account's work (logout, the code exchange and the keychain calls they make) on the
  // account lane, a pool that nothing else uses: however many requests to the service hold the
  // blocking pool, account work starts at once. Detached.
  void spawn_account(std::function<void()> task);
  // Runs the task on a worker after the delay.
  void after(std::chrono::milliseconds delay, std::function<void()> task);

 private:
  struct Pools;
  std::unique_ptr<Pools> pools_;
};

}  // namespace murvex::shell
