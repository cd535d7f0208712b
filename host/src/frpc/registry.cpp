/*
 * Implements the registry's locked helpers: the status names, entry creation with a fresh serial,
 * the ownership check, and the counters behind the logout gate, plus the seam accessors under
 * their own mutex. The gate is two counters on the main mutex. begin_logout raises logouts_, which
 * makes take_start_pass_locked refuse. wait_for_start_passes blocks on passes_back_ until every
 * pass already handed out has been returned.
 */
#include "frpc/registry.hpp"

namespace murvex::frpc {

std::string_view status_text(TunnelStatus s) {
  switch (s) {
    case TunnelStatus::Stopped:
      return "stopped";
    case TunnelStatus::Starting:
      return "starting";
    case TunnelStatus::Running:
      return "running";
    case TunnelStatus::Errored:
      return "errored";
  }
  // Reached only for a value outside the four enumerators; such a value reads as stopped.
  return "stopped";
}

TunnelEntry& FrpcRegistry::entry_locked(const std::string& id) {
  auto [it, inserted] = map_.try_emplace(id);
  // Only a newly inserted entry takes a serial, so an existing entry keeps its own; serials climb
  // from 1 and are never handed out twice.
  if (inserted) it->second.serial = next_serial_++;
  return it->second;
}

bool FrpcRegistry::current_locked(const Owner& owner) const {
  auto it = map_.find(owner.id);
  // An entry that was erased and created again has a new serial, so an old owner fails here even
  // when the generation matches.
  return it != map_.end() && it->second.serial == owner.serial && it->second.generation == owner.generation;
}

bool FrpcRegistry::take_start_pass_locked() {
  if (logouts_ != 0) return false;
  ++start_passes_;
  return true;
}

void FrpcRegistry::return_start_pass() {
  std::lock_guard lock(mutex_);
  // Only the return that brings the count to zero wakes the waiters, which matches the predicate
  // in wait_for_start_passes.
  if (--start_passes_ == 0) passes_back_.notify_all();
}

void FrpcRegistry::begin_logout() {
  std::lock_guard lock(mutex_);
  ++logouts_;
}

void FrpcRegistry::end_logout() {
  std::lock_guard lock(mutex_);
  --logouts_;
}

void FrpcRegistry::wait_for_start_passes() {
  std::unique_lock lock(mutex_);
  passes_back_.wait(lock, [&] { return start_passes_ == 0; });
}

void FrpcRegistry::set_sleeper(std::shared_ptr<Sleeper> s) {
  std::lock_guard lock(seams_mutex_);
  sleeper_ = std::move(s);
}
std::shared_ptr<Sleeper> FrpcRegistry::sleeper() const {
  std::lock_guard lock(seams_mutex_);
  return sleeper_;
}
void FrpcRegistry::set_http_client_factory(HttpClientFactory f) {
  std::lock_guard lock(seams_mutex_);
  http_factory_ = std::move(f);
}
HttpClientFactory FrpcRegistry::http_client_factory() const {
  std::lock_guard lock(seams_mutex_);
  return http_factory_;
}

}  // namespace murvex::frpc
