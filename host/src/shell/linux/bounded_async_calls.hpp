// Asynchronous GIO calls run to their end on the calling thread, all cancelled once a deadline
// has passed: GDBus gives each bus call 25 seconds, and a service that has stopped answering would
// hold the caller that long for every call it makes.
#pragma once
#include <gio/gio.h>

#include <chrono>
#include <utility>

namespace murvex::shell {

class BoundedAsyncCalls {
 public:
  // The deadline is `bound` from now. Until destroyed, a main context of its own is this thread's
  // default: the calls' replies and the deadline's timer are handled in run().
  explicit BoundedAsyncCalls(std::chrono::milliseconds bound);
  ~BoundedAsyncCalls();
  BoundedAsyncCalls(const BoundedAsyncCalls&) = delete;
  BoundedAsyncCalls& operator=(const BoundedAsyncCalls&) = delete;

  // Calls start(cancellable, callback, user_data), which begins one asynchronous call, and waits for
  // its result (a call cancelled at the deadline ends with G_IO_ERROR_CANCELLED). The caller owns
  // the result.
  template <class Start>
  GAsyncResult* run(Start&& start) {
    GAsyncResult* result = nullptr;
    std::forward<Start>(start)(cancellable_, &BoundedAsyncCalls::keep_result, &result);
    while (!result) g_main_context_iteration(context_, TRUE);
    return result;
  }
  // Whether the deadline has passed.
  bool expired() const { return g_cancellable_is_cancelled(cancellable_); }

 private:
  static void keep_result(GObject* source, GAsyncResult* result, gpointer out);

  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* timer_;
};

}  // namespace murvex::shell
