// Runs the default GLib main context for tests that wait on its callbacks.
#pragma once
#include <glib.h>

#include <chrono>
#include <thread>

namespace murvex::testing {

// Runs the default main context until done() or the time-out; false on the time-out.
template <class Pred>
bool spin_until(Pred done, int timeout_ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace murvex::testing
