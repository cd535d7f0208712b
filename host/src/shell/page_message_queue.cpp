/*
 * Each window's messages are kept as batches of comma-joined JSON text behind one mutex. push()
 * appends a message and tells its caller whether to start a delivery. take() hands out the oldest
 * batch as a JSON array, or ends the delivery when nothing waits.
 */
#include "shell/page_message_queue.hpp"

namespace murvex::shell {

bool PageMessageQueue::push(const std::string& label, std::string_view message) {
  std::lock_guard lock(mutex_);
  // The first push for a label creates its window; no call here removes one.
  Window& w = windows_[label];
  // A message joins the last batch only while batch, comma and message fit batch_bytes_; otherwise
  // it starts a new batch, so an oversized message still travels alone. With a limit of 10 and
  // "abcde" waiting, "xyz" gives 5+1+3=9, making "abcde,xyz"; then "12" gives 12 and starts a
  // batch.
  if (w.batches.empty() || w.batches.back().size() + 1 + message.size() > batch_bytes_) {
    w.batches.emplace_back(message);
    w.bytes += message.size();
  } else {
    w.batches.back() += ',';
    w.batches.back() += message;
    w.bytes += 1 + message.size();
  }
  const bool start = !w.delivering;
  w.delivering = true;
  return start;
}

std::optional<std::string> PageMessageQueue::take(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  Window& w = it->second;
  // Clearing the flag here is what lets the next push() return true again.
  if (w.batches.empty()) {
    w.delivering = false;
    return std::nullopt;
  }
  // bytes never counts the brackets added below.
  w.bytes -= w.batches.front().size();
  std::string batch = "[" + w.batches.front() + "]";
  w.batches.pop_front();
  return batch;
}

void PageMessageQueue::forget(const std::string& label) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) {
    it->second.batches.clear();
    it->second.bytes = 0;
  }
}

std::size_t PageMessageQueue::pending_bytes(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? 0 : it->second.bytes;
}

}  // namespace murvex::shell
