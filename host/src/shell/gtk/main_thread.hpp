// Carrying work to the GLib main loop's thread.
#pragma once
#include <chrono>
#include <functional>
#include <future>
#include <optional>

#include "common/result.hpp"

namespace murvex::shell::gtk {

// Marks the calling thread as the main thread (called once by run()).
void mark_main_thread();
bool on_main_thread();
// Whether the loop is there to run posted work (false once it has ended).
void set_loop_running(bool running);
bool loop_running();

// Posts the task to the main loop; never waits.
void post(std::function<void()> task);

// Runs f on the main thread and returns its result: at once when called there, otherwise posted and
// waited for (never longer than a few seconds, and not at all once the loop has ended).
template <class T>
Result<T> call_on_main(std::function<Result<T>()> f) {
  if (on_main_thread()) return f();
  if (!loop_running()) return fail("the main loop is not running");
  auto done = std::make_shared<std::promise<Result<T>>>();
  auto fut = done->get_future();
  post([f = std::move(f), done] { done->set_value(f()); });
  if (fut.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return fail("the main loop did not answer");
  return fut.get();
}

}  // namespace murvex::shell::gtk
