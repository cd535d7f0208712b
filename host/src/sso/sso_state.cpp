#include "sso/sso_state.hpp"

#include <algorithm>

namespace murvex::sso {

SsoState::~SsoState() { stop(); }

void SsoState::start_listener(std::shared_ptr<std::atomic<bool>> cancel, std::function<void()> body) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(listeners_mutex_);
  // Listeners never take this lock, so joining the ended ones under it waits for nothing.
  auto gone =
      std::ranges::partition(listeners_, [](const Listener& l) { return !l.ended->load(std::memory_order_acquire); });
  for (auto& l : gone) l.thread.join();
  listeners_.erase(gone.begin(), gone.end());
  std::thread thread([body = std::move(body), ended] {
    body();
    ended->store(true, std::memory_order_release);
  });
  listeners_.push_back(Listener{std::move(thread), std::move(cancel), std::move(ended)});
}

void SsoState::stop() {
  with([](std::optional<PendingSso>& pending) { pending.reset(); });
  std::vector<Listener> ending;
  {
    std::lock_guard lock(listeners_mutex_);
    ending.swap(listeners_);
  }
  for (auto& l : ending) l.cancel->store(true, std::memory_order_release);
  for (auto& l : ending) l.thread.join();
}

}  // namespace murvex::sso
