// Whether a StatusNotifier host (a panel that shows tray icons) is registered on the session bus.
// Without one, nothing shows the tray icon, and a window hidden to the tray could not be found again.
#pragma once
#include <atomic>
#include <functional>

namespace murvex::shell {

class StatusNotifierWatch {
 public:
  // Watches the watcher's bus name from the calling thread's default main context, where
  // on_change (if given) is called with the first answer and then each time the answer changes.
  // The first answer comes asynchronously; until then, and while no watcher owns the name, there
  // is no host.
  explicit StatusNotifierWatch(std::function<void(bool registered)> on_change = {});
  ~StatusNotifierWatch();
  StatusNotifierWatch(const StatusNotifierWatch&) = delete;
  StatusNotifierWatch& operator=(const StatusNotifierWatch&) = delete;

  // Any thread.
  bool host_registered() const { return registered_.load(); }

 private:
  struct Bus;
  void set(bool registered);

  std::atomic<bool> registered_{false};
  bool answered_ = false;  // the loop's thread
  std::function<void(bool)> on_change_;
  Bus* bus_;
};

}  // namespace murvex::shell
