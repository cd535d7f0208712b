/*
 * Implements the recording fakes: a credential store keyed by service and account whose operations
 * can each be made to fail, and an application handle that owns a fresh temporary directory,
 * records emitted events instead of delivering them, and keeps main-thread tasks queued until a
 * test calls drain_main. Events, the task queue, the draining flag and the lazily built runner and
 * runtime share one mutex.
 */
#include "support/fake_app.hpp"

#include <stdlib.h>
#include <unistd.h>

#include "shell/linux/loopback_peer.hpp"

namespace murvex::testing {

Result<std::optional<std::string>> FakeCredentialStore::read(const std::string& service, const std::string& account) {
  std::lock_guard lock(mutex);
  // An injected read error wins over any stored item; a missing pair answers an empty optional,
  // not a failure.
  if (read_error) return fail(*read_error);
  auto it = items.find({service, account});
  if (it == items.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

Result<void> FakeCredentialStore::write(const std::string& service, const std::string& account,
                                        const std::string& secret) {
  std::lock_guard lock(mutex);
  if (write_error) return fail(*write_error);
  items[{service, account}] = secret;
  return {};
}

Result<bool> FakeCredentialStore::remove(const std::string& service, const std::string& account) {
  std::lock_guard lock(mutex);
  if (remove_error) return fail(*remove_error);
  // True only when the pair existed; removing an absent pair still succeeds, with false.
  return items.erase({service, account}) > 0;
}

FakeApp::FakeApp(std::vector<std::string> labels) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "murvex-test.XXXXXX").string();
  // mkdtemp fills in the XXXXXX within tmpl's own buffer; without a directory no test can run, so
  // failure aborts.
  if (!::mkdtemp(tmpl.data())) std::abort();
  root = tmpl;
  log_place = {root, {"logs"}};
  for (auto& l : labels) {
    windows_[l] = std::make_shared<FakeWindow>(l);
    // order_ keeps the constructor's order, so webview_windows lists windows as given rather than
    // in the map's sorted order.
    order_.push_back(l);
  }
}

FakeApp::~FakeApp() {
  // The runtime is destroyed before root is removed; removal errors land in ec, so the destructor
  // never throws.
  runtime_.reset();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

std::shared_ptr<shell::WebviewWindow> FakeApp::webview_window(std::string_view label) {
  auto it = windows_.find(std::string(label));
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<shell::WebviewWindow>> FakeApp::webview_windows() {
  std::vector<std::shared_ptr<shell::WebviewWindow>> out;
  for (auto& l : order_) out.push_back(windows_.at(l));
  return out;
}

void FakeApp::emit(std::string_view event, const Json& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({"*", std::string(event), payload});
}

void FakeApp::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(label), std::string(event), payload});
}

void FakeApp::run_on_main_thread(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // Queued only; nothing runs until drain_main.
  main_queue_.push_back(std::move(task));
}

bool FakeApp::on_main_thread() const {
  std::lock_guard lock(mutex_);
  // Counts as the main thread only while drain_main runs, on whichever thread called it.
  return draining_;
}

int FakeApp::drain_main() {
  int ran = 0;
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      // Swapping the queue out under the lock lets tasks post further tasks without deadlock;
      // those run in the next round, so a task that posts one more makes two rounds and a return
      // of 2.
      batch.swap(main_queue_);
      if (batch.empty()) {
        draining_ = false;
        return ran;
      }
      draining_ = true;
    }
    for (auto& t : batch) {
      t();
      ++ran;
    }
  }
}

size_t FakeApp::pending_main() const {
  std::lock_guard lock(mutex_);
  return main_queue_.size();
}

void FakeApp::exit(int code) { exit_code = code; }
void FakeApp::activate() { ++activations; }

Result<std::filesystem::path> FakeApp::app_data_dir() {
  if (data_dir_unknown) return fail("unknown path: data directory");
  return root / "data";
}

Result<std::filesystem::path> FakeApp::app_log_dir() {
  if (log_dir_unknown) return fail("unknown path: log directory");
  return log_place.path();
}

shell::ProcessRunner& FakeApp::processes() {
  std::lock_guard lock(mutex_);
  // Built on first use unless a test has already set process_runner.
  if (!process_runner) process_runner = shell::make_process_runner();
  return *process_runner;
}

shell::Runtime& FakeApp::runtime() {
  std::lock_guard lock(mutex_);
  if (!runtime_) runtime_ = std::make_unique<shell::Runtime>(2, 4);
  return *runtime_;
}

bool FakeApp::connection_from_this_user(int connection) { return shell::tcp_peer_uid(connection) == ::getuid(); }

Result<void> FakeApp::build_tray(shell::TrayIconSettings spec) {
  // An injected error leaves tray unchanged.
  if (tray_error) return fail(*tray_error);
  tray = std::move(spec);
  return {};
}

std::vector<EmittedEvent> FakeApp::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void FakeApp::clear_events() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace murvex::testing
