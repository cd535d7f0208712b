#include "shell/gtk/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

#include "common/tsan_annotations.hpp"

namespace murvex::shell::gtk {
namespace {
std::thread::id g_main_id;
std::atomic<bool> g_running{false};

// GLib's queue orders the post before the run with locks ThreadSanitizer cannot see; the task
// object itself marks that hand-off for it.
gboolean run_task(gpointer data) {
  MURVEX_TSAN_ACQUIRE(data);
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}
void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

void mark_main_thread() { g_main_id = std::this_thread::get_id(); }
bool on_main_thread() { return std::this_thread::get_id() == g_main_id; }
void set_loop_running(bool running) { g_running = running; }
bool loop_running() { return g_running; }

void post(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  MURVEX_TSAN_RELEASE(posted);
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, posted, free_task);
}

}  // namespace murvex::shell::gtk
