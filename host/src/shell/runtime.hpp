// The async runtime: worker threads for tasks and timers, and a separate pool for blocking work.
#pragma once
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace murvex::shell {

class Runtime {
 public:
  explicit Runtime(unsigned workers = 0, unsigned blocking_threads = 16);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs the task on a worker; detached.
  void spawn(std::function<void()> task);
  // Runs work that may block for long (a child process, a sleep) on the blocking pool; detached.
  void spawn_blocking(std::function<void()> task);
  // Runs the task on a worker after the delay.
  void after(std::chrono::milliseconds delay, std::function<void()> task);

  asio::io_context& io() { return io_; }

 private:
  asio::io_context io_;
  std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
  std::vector<std::thread> workers_;
  asio::thread_pool blocking_;
};

}  // namespace murvex::shell
