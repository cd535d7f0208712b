#include "shell/runtime.hpp"

#include <pthread.h>

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

namespace murvex::shell {

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : guard_(std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(io_.get_executor())),
      blocking_(blocking_threads) {
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < workers; ++i) {
    workers_.emplace_back([this] {
      pthread_setname_np(pthread_self(), "runtime-worker");
      io_.run();
    });
  }
}

Runtime::~Runtime() {
  guard_.reset();
  io_.stop();
  for (auto& t : workers_) t.join();
  blocking_.stop();
  blocking_.join();
}

void Runtime::spawn(std::function<void()> task) { asio::post(io_, std::move(task)); }

void Runtime::spawn_blocking(std::function<void()> task) { asio::post(blocking_, std::move(task)); }

void Runtime::after(std::chrono::milliseconds delay, std::function<void()> task) {
  auto timer = std::make_shared<asio::steady_timer>(io_, delay);
  timer->async_wait([timer, task = std::move(task)](const std::error_code& ec) {
    if (!ec) task();
  });
}

}  // namespace murvex::shell
