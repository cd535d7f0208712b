/*
 * Builds the deadline behind run(): a private main context, a cancellable, and a one-shot timer
 * attached to that context that cancels it. The context becomes the thread's default at
 * construction, so later GIO calls deliver their replies there; the destructor undoes this before
 * freeing anything.
 */
#include "shell/linux/bounded_async_calls.hpp"

namespace murvex::shell {
namespace {

gboolean cancel_at_deadline(gpointer cancellable) {
  g_cancellable_cancel(G_CANCELLABLE(cancellable));
  return G_SOURCE_REMOVE;
}

}  // namespace

BoundedAsyncCalls::BoundedAsyncCalls(std::chrono::milliseconds bound)
    : context_(g_main_context_new()),
      cancellable_(g_cancellable_new()),
      timer_(g_timeout_source_new(static_cast<guint>(bound.count()))) {
  g_source_set_callback(timer_, cancel_at_deadline, cancellable_, nullptr);
  g_source_attach(timer_, context_);
  g_main_context_push_thread_default(context_);
}

BoundedAsyncCalls::~BoundedAsyncCalls() {
  g_main_context_pop_thread_default(context_);
  // The timer is destroyed before the cancellable is unreferenced, since its callback holds the
  // cancellable's pointer without taking a reference.
  g_source_destroy(timer_);
  g_source_unref(timer_);
  g_object_unref(cancellable_);
  g_main_context_unref(context_);
}

void BoundedAsyncCalls::keep_result(GObject*, GAsyncResult* result, gpointer out) {
  *static_cast<GAsyncResult**>(out) = G_ASYNC_RESULT(g_object_ref(result));
}

}  // namespace murvex::shell
