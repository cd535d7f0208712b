// The async runtime: worker threads for timers, and a separate pool for work that waits (HTTP
// requests, child processes, the credential store), so that a burst of waiting never delays a timer.
// Asio stays inside runtime.cpp: this header is included wherever a task is started.
#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace murvex::shell {

class Runtime {
 public:
  explicit Runtime(unsigned workers = 0, unsigned blocking_threads = 16);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs work that may block for long (a request, a child process) on the blocking pool; detached.
  void spawn_blocking(std::function<void()> task);
  // Runs the task on a worker after the delay.
  void after(std::chrono::milliseconds delay, std::function<void()> task);

 private:
  struct Pools;
  std::unique_ptr<Pools> pools_;
};

}  // namespace murvex::shell
