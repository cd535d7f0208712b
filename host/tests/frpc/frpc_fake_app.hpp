// A recording shell::App for the tunnel engine's tests: temporary data and log directories,
// recorded emit_to calls, a replaceable process runner and a recording opener.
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

#include "frpc/commands.hpp"
#include "frpc/registry.hpp"
#include "shell/app.hpp"

namespace murvex::test {

struct Emitted {
  std::string label;
  std::string event;
  Json payload;
};

class RecordingOpener : public shell::Opener {
 public:
  Result<void> open_url(const std::string& url) override {
    std::lock_guard l(m);
    opened.push_back(url);
    return {};
  }
  Result<void> reveal_item_in_dir(const std::filesystem::path& path) override {
    std::lock_guard l(m);
    revealed.push_back(path);
    return {};
  }
  std::mutex m;
  std::vector<std::string> opened;
  std::vector<std::filesystem::path> revealed;
};

// The real runner, with sidecars taken from the build's bin directory (or another one).
class BinDirRunner : public shell::ProcessRunner {
 public:
  explicit BinDirRunner(std::filesystem::path dir = MURVEX_TEST_BIN_DIR) : dir_(std::move(dir)), real_(shell::make_process_runner()) {}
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

class FakeApp : public shell::App {
 public:
  FakeApp() : runtime_(2, 2) {
    char tmpl[] = "/tmp/murvex-frpc-test-XXXXXX";
    root = ::mkdtemp(tmpl);
    data_dir = root / "data";
    log_dir = root / "logs";
    states_.manage<frpc::FrpcRegistry>();
    runner = &bin_runner;
  }
  ~FakeApp() override {
    frpc::stop_all_on_exit(*this);
    bin_runner.wait_all_ended();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::shared_ptr<shell::WebviewWindow> webview_window(std::string_view) override { return nullptr; }
  std::vector<std::shared_ptr<shell::WebviewWindow>> webview_windows() override { return {}; }
  Result<void> emit(std::string_view event, const Json& payload) override { return emit_to("*", event, payload); }
  Result<void> emit_to(std::string_view label, std::string_view event, const Json& payload) override {
    if (on_emit) on_emit(label, event, payload);
    std::lock_guard l(m_);
    emitted_.push_back({std::string(label), std::string(event), payload});
    cv_.notify_all();
    return {};
  }
  Result<void> run_on_main_thread(std::function<void()> task) override {
    task();
    return {};
  }
  bool on_main_thread() const override { return true; }
  void exit(int) override {}
  void activate() override {}
  shell::StateRegistry& state() override { return states_; }
  Result<std::filesystem::path> app_data_dir() override {
    if (no_dirs) return fail("unknown path: data");
    return data_dir;
  }
  Result<std::filesystem::path> app_log_dir() override {
    if (no_dirs) return fail("unknown path: logs");
    return log_dir;
  }
  std::string package_version() override { return "2.0.5"; }
  shell::Opener& opener() override { return opener_; }
  shell::Autostart& autostart() override { fatal("autostart not faked"); }
  shell::CredentialStore& credentials() override { fatal("credentials not faked"); }
  shell::ProcessRunner& processes() override { return *runner; }
  shell::Runtime& runtime() override { return runtime_; }
  Result<void> build_tray(shell::TraySpec) override { return {}; }

  frpc::FrpcRegistry& registry() { return states_.get<frpc::FrpcRegistry>(); }

  std::vector<Emitted> emitted() {
    std::lock_guard l(m_);
    return emitted_;
  }
  std::vector<Emitted> events(std::string_view name) {
    std::vector<Emitted> out;
    for (auto& e : emitted())
      if (e.event == name) out.push_back(e);
    return out;
  }
  // The status texts sent for one tunnel, in order.
  std::vector<std::string> statuses(const std::string& id) {
    std::vector<std::string> out;
    for (auto& e : events("frpc://status"))
      if (e.payload["tunnelId"] == id) out.push_back(e.payload["status"]);
    return out;
  }
  void clear_emitted() {
    std::lock_guard l(m_);
    emitted_.clear();
  }
  // Waits until pred(emitted events) holds; false after the time limit.
  bool wait_until(const std::function<bool(const std::vector<Emitted>&)>& pred,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, limit, [&] { return pred(emitted_); });
  }
  bool wait_status(const std::string& id, const std::string& status, std::size_t nth = 1,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return wait_until(
        [&](const std::vector<Emitted>& all) {
          std::size_t n = 0;
          for (auto& e : all)
            if (e.event == "frpc://status" && e.payload["tunnelId"] == id && e.payload["status"] == status) ++n;
          return n >= nth;
        },
        limit);
  }

  std::filesystem::path root, data_dir, log_dir;
  shell::ProcessRunner* runner;
  bool no_dirs = false;
  std::function<void(std::string_view, std::string_view, const Json&)> on_emit;
  RecordingOpener opener_;
  BinDirRunner bin_runner;

 private:
  shell::StateRegistry states_;
  shell::Runtime runtime_;
    std::mutex m_;
  std::condition_variable cv_;
  std::vector<Emitted> emitted_;
};

}  // namespace murvex::test
