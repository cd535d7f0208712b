// Messages on their way to the windows' pages (events, channel messages). Each window has at most
// one delivery (one script evaluation) in flight; whatever arrives meanwhile waits here as compact
// JSON text and goes with the next delivery, in arrival order. A page that runs scripts slowly or
// not at all for a while (busy, or its window hidden) therefore holds up one evaluation, and every
// message behind it costs its own text and nothing more.
#pragma once
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace murvex::shell {

class PageMessageQueue {
 public:
  // A delivery carries the messages of one batch: whole messages up to about this many bytes
  // (always at least one).
  explicit PageMessageQueue(std::size_t batch_bytes = 256 * 1024) : batch_bytes_(batch_bytes) {}

  // Adds one message (a JSON value's text) for the window. True when no delivery is in flight for
  // it: the caller must then start one with take(); from here on the window counts as delivering.
  bool push(const std::string& label, std::string_view message);

  // The next delivery for the window: a JSON array of the oldest waiting messages, in order. When
  // nothing waits, nothing, and the window no longer counts as delivering.
  std::optional<std::string> take(const std::string& label);

  // Drops what waits for the window (its page went away); a delivery in flight still ends with
  // take(), as always.
  void forget(const std::string& label);

  // Bytes of text waiting for the window (the messages and the commas between them).
  std::size_t pending_bytes(const std::string& label) const;

 private:
  struct Window {
    std::deque<std::string> batches;  // each "m1,m2,…", without the brackets
    std::size_t bytes = 0;            // the sizes of the batches added up
    bool delivering = false;
  };

  const std::size_t batch_bytes_;
  mutable std::mutex mutex_;
  std::map<std::string, Window, std::less<>> windows_;
};

}  // namespace murvex::shell
