// The test application handle of the tunnel engine's tests.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "frpc/lifecycle.hpp"
#include "frpc/registry.hpp"
#include "shell/app.hpp"
#include "support/fake_app.hpp"

namespace murvex::test {

// The real runner, with sidecars taken from the build's bin directory (or another one).
class BinDirRunner : public shell::ProcessRunner {
 public:
  explicit BinDirRunner(std::filesystem::path dir = MURVEX_TEST_BIN_DIR)
      : dir_(std::move(dir)), real_(shell::make_process_runner()) {}
  std::filesystem::path sidecar_path(const std::string& name) override { return dir_ / name; }
  Result<std::shared_ptr<shell::Child>> spawn(const std::filesystem::path& p, const std::vector<std::string>& a,
                                              std::function<void(shell::ChildEvent)> cb) override {
    {
      std::lock_guard l(m_);
      ++live_;
    }
    auto r = real_->spawn(p, a, [this, cb = std::move(cb)](shell::ChildEvent ev) {
      const bool last = ev.kind == shell::ChildEvent::Kind::Terminated;
      cb(std::move(ev));
      if (last) ended();
    });
    if (!r) ended();
    return r;
  }
  // Waits until every child spawned here has been reported ended and its handler has returned.
  bool wait_all_ended(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, limit, [&] { return live_ == 0; });
  }
  std::filesystem::path dir_;

 private:
  void ended() {
    std::lock_guard l(m_);
    --live_;
    cv_.notify_all();
  }
  std::unique_ptr<shell::ProcessRunner> real_;
  std::mutex m_;
  std::condition_variable cv_;
  int live_ = 0;
};

// The shared recording fake, extended for the tunnel engine: the registry registered, emitted
// events that can be waited for (and a hook that runs inside emit_to), a replaceable runner whose
// sidecars come from the build, and a destructor that waits for every spawned child's end.
class TunnelTestApp : public testing::FakeApp {
 public:
  TunnelTestApp() : data_dir(root / "data"), log_dir(root / "logs") {
    states.manage<frpc::FrpcRegistry>();
    runner = &bin_runner;
  }
  ~TunnelTestApp() override {
    frpc::stop_all_on_exit(*this);
    bin_runner.wait_all_ended();
  }

  void emit_to(std::string_view label, std::string_view event, const Json& payload) override {
    if (on_emit) on_emit(label, event, payload);
    testing::FakeApp::emit_to(label, event, payload);
    std::lock_guard l(m_);
    cv_.notify_all();
  }
  shell::ProcessRunner& processes() override { return *runner; }

  frpc::FrpcRegistry& registry() { return states.get<frpc::FrpcRegistry>(); }
  void set_dirs_unknown() { data_dir_unknown = log_dir_unknown = true; }

  std::vector<testing::EmittedEvent> events_named(std::string_view name) {
    std::vector<testing::EmittedEvent> out;
    for (auto& e : events())
      if (e.event == name) out.push_back(e);
    return out;
  }
  // The status texts sent for one tunnel, in order.
  std::vector<std::string> statuses(const std::string& id) {
    std::vector<std::string> out;
    for (auto& e : events_named("frpc://status"))
      if (e.payload["tunnelId"] == id) out.push_back(e.payload["status"]);
    return out;
  }
  // Waits until pred(every event so far) holds; false after the time limit.
  bool wait_until(const std::function<bool(const std::vector<testing::EmittedEvent>&)>& pred,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, limit, [&] { return pred(events()); });
  }
  bool wait_status(const std::string& id, const std::string& status, std::size_t nth = 1,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return wait_until(
        [&](const std::vector<testing::EmittedEvent>& all) {
          std::size_t n = 0;
          for (auto& e : all)
            if (e.event == "frpc://status" && e.payload["tunnelId"] == id && e.payload["status"] == status) ++n;
          return n >= nth;
        },
        limit);
  }

  std::filesystem::path data_dir, log_dir;
  BinDirRunner bin_runner;
  shell::ProcessRunner* runner;
  std::function<void(std::string_view, std::string_view, const Json&)> on_emit;

 private:
  std::mutex m_;
  std::condition_variable cv_;
};

}  // namespace murvex::test
