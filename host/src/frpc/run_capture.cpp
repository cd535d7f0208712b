#include "frpc/run_capture.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace murvex::frpc {
namespace {
// More than any answer that is read from it (a version, a ping's few lines): a program that writes
// without end until its time limit cannot make the host hold all of it.
constexpr std::size_t kMaxCaptured = 64 * 1024;
}  // namespace

std::optional<Captured> run_capture(shell::ProcessRunner& runner, const std::filesystem::path& program,
                                    const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    Captured result;
  };
  auto shared = std::make_shared<Shared>();
  auto child = runner.spawn(program, args, [shared](shell::ChildEvent ev) {
    std::lock_guard lock(shared->mutex);
    if (ev.kind == shell::ChildEvent::Kind::Stdout) {
      auto& out = shared->result.out;
      if (out.size() >= kMaxCaptured) return;
      out.append(ev.data, 0, kMaxCaptured - out.size());
      out += '\n';
    } else if (ev.kind == shell::ChildEvent::Kind::Terminated) {
      shared->result.exit_code = ev.exit_code;
      shared->done = true;
      shared->done_cv.notify_all();
    }
  });
  if (!child) return std::nullopt;
  std::unique_lock lock(shared->mutex);
  if (!shared->done_cv.wait_for(lock, limit, [&] { return shared->done; })) {
    lock.unlock();
    (void)(*child)->kill();
    lock.lock();
    // The runner reports the end once the killed child is reaped.
    shared->done_cv.wait_for(lock, std::chrono::seconds(5), [&] { return shared->done; });
    Captured c;
    c.timed_out = true;
    return c;
  }
  return shared->result;
}

}  // namespace murvex::frpc
