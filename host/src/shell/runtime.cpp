/*
 * One io_context run by worker threads carries the timers, and two asio thread pools carry
 * blocking and account tasks. A work guard keeps the workers running with no timer pending, until
 * the destructor drops it and stops everything in order.
 */
#include "shell/runtime.hpp"

#include <pthread.h>

#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <thread>
#include <vector>

namespace murvex::shell {

struct Runtime::Pools {
  Pools(unsigned blocking_threads, unsigned account_threads)
      : guard(io.get_executor()), blocking(blocking_threads), account(account_threads) {}

  asio::io_context io;
  // Without this guard io.run() would return at once while no timer waits, ending the worker
  // threads.
  asio::executor_work_guard<asio::io_context::executor_type> guard;
  std::vector<std::thread> workers;
  asio::thread_pool blocking;
  asio::thread_pool account;
};

Runtime::Runtime(unsigned workers, unsigned blocking_threads, unsigned account_threads)
    : pools_(std::make_unique<Pools>(blocking_threads, account_threads)) {
  // hardware_concurrency() may answer 0; max keeps at least two workers either way.
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < workers; ++i) {
    // pools_ is already set by the initializer list, so the threads may use it.
    pools_->workers.emplace_back([this] {
      pthread_setname_np(pthread_self(), "runtime-worker");
      pools_->io.run();
    });
  }
}

// Workers are joined before the pools stop. Tasks still queued on a stopped pool may never run.
Runtime::~Runtime() {
  pools_->guard.reset();
  pools_->io.stop();
  for (auto& t : pools_->workers) t.join();
  pools_->blocking.stop();
  pools_->blocking.join();
  pools_->account.stop();
  pools_->account.join();
}

void Runtime::spawn_blocking(std::function<void()> task) { asio::post(pools_->blocking, std::move(task)); }

void Runtime::spawn_account(std::function<void()> task) { asio::post(pools_->account, std::move(task)); }

void Runtime::after(std::chrono::milliseconds delay, std::function<void()> task) {
  // The handler holds the timer's shared_ptr, keeping the timer alive until the wait ends.
  auto timer = std::make_shared<asio::steady_timer>(pools_->io, delay);
  timer->async_wait([timer, task = std::move(task)](const std::error_code& ec) {
    // A wait ended with an error, such as a cancellation, skips the task.
    if (!ec) task();
  });
}

}  // namespace murvex::shell
