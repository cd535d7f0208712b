// A recording fake of the shell's application handle for host tests: windows that remember what was
// done to them, events that are recorded instead of delivered, a main-thread queue run on demand,
// temporary data and log directories, and replaceable plug-ins.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/runtime.hpp"

namespace murvex::testing {

class FakeWindow : public shell::WebviewWindow {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }

  Result<void> show() override {
    return act("show", [&] { visible = true; });
  }
  Result<void> hide() override {
    return act("hide", [&] { visible = false; });
  }
  Result<void> minimize() override {
    return act("minimize", [&] { minimized = true; });
  }
  Result<void> unminimize() override {
    return act("unminimize", [&] { minimized = false; });
  }
  Result<void> set_focus() override {
    return act("focus", [&] { focused = true; });
  }
  Result<bool> is_visible() override {
    if (fail_queries) return fail("query failed");
    return visible;
  }
  Result<bool> is_minimized() override {
    if (fail_queries) return fail("query failed");
    return minimized;
  }
  Result<void> show_webview() override {
    return act("show_webview", [&] { webview_visible = true; });
  }
  Result<void> hide_webview() override {
    return act("hide_webview", [&] { webview_visible = false; });
  }
  Result<void> focus_webview() override {
    return act("focus_webview", [] {});
  }
  Result<void> set_appearance(shell::Appearance a) override {
    appearance = a;
    return act(a == shell::Appearance::Dark    ? "appearance:dark"
               : a == shell::Appearance::Light ? "appearance:light"
                                               : "appearance:system",
               [] {});
  }
  Result<void> set_titlebar_separator_none() override {
    return act("separator_none", [] {});
  }
  Result<void> start_dragging() override {
    return act("start_dragging", [] {});
  }

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

  bool visible = false, minimized = false, focused = false, webview_visible = true;
  bool fail_ops = false, fail_queries = false;
  shell::Appearance appearance = shell::Appearance::System;

 private:
  template <class F>
  Result<void> act(const char* name, F&& f) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(name);
    if (fail_ops) return fail(std::string(name) + " failed");
    f();
    return {};
  }
  std::string label_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

struct EmittedEvent {
  std::string target;  // "*" for every window, else the label
  std::string event;
  Json payload;
};

class FakeOpener : public shell::Opener {
 public:
  Result<void> open_url(const std::string& url) override {
    opened.push_back(url);
    if (error) return fail(*error);
    return {};
  }
  Result<void> reveal_item_in_dir(const std::filesystem::path& path) override {
    revealed.push_back(path);
    if (error) return fail(*error);
    return {};
  }
  std::vector<std::string> opened;
  std::vector<std::filesystem::path> revealed;
  std::optional<std::string> error;
};

class FakeAutostart : public shell::Autostart {
 public:
  Result<bool> is_enabled() override {
    if (error) return fail(*error);
    return enabled;
  }
  Result<void> enable() override {
    if (error) return fail(*error);
    enabled = true;
    return {};
  }
  Result<void> disable() override {
    if (error) return fail(*error);
    enabled = false;
    return {};
  }
  bool enabled = false;
  std::optional<std::string> error;
};

class FakeCredentialStore : public shell::CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string& service, const std::string& account) override;
  Result<void> write(const std::string& service, const std::string& account, const std::string& secret) override;
  Result<bool> remove(const std::string& service, const std::string& account) override;

  std::map<std::pair<std::string, std::string>, std::string> items;
  std::optional<std::string> read_error, write_error, remove_error;
  std::mutex mutex;
};

class FakeApp : public shell::App {
 public:
  // Creates the windows with these labels and fresh temporary data and log directories.
  explicit FakeApp(std::vector<std::string> labels = {"login", "console"});
  ~FakeApp() override;

  std::shared_ptr<shell::WebviewWindow> webview_window(std::string_view label) override;
  std::vector<std::shared_ptr<shell::WebviewWindow>> webview_windows() override;
  void emit(std::string_view event, const Json& payload) override;
  void emit_to(std::string_view label, std::string_view event, const Json& payload) override;
  void run_on_main_thread(std::function<void()> task) override;
  bool on_main_thread() const override;
  void exit(int code) override;
  void activate() override;
  shell::StateRegistry& state() override { return states; }
  Result<std::filesystem::path> app_data_dir() override;
  Result<std::filesystem::path> app_log_dir() override;
  shell::LogFolders& log_folders() override { return log_folders_; }
  std::string package_version() override { return "2.0.5"; }
  shell::Opener& opener() override { return opener_fake; }
  shell::Autostart& autostart() override { return autostart_fake; }
  shell::CredentialStore& credentials() override { return credentials_fake; }
  shell::ProcessRunner& processes() override;
  shell::Runtime& runtime() override;
  // The real look-up in the kernel's socket table.
  bool connection_from_this_user(int connection) override;
  Result<void> build_tray(shell::TrayIconSettings spec) override;
  bool tray_visible() override { return tray_host; }
  // The desktop's answer is in at once; then runs with the posted tasks.
  void when_tray_known(std::function<void()> then) override { run_on_main_thread(std::move(then)); }

  // Runs the tasks posted to the main thread (on the calling thread, which then counts as main),
  // including tasks those tasks post; returns how many ran.
  int drain_main();
  // How many posted tasks wait for drain_main.
  size_t pending_main() const;
  FakeWindow& window(const std::string& label) { return *windows_.at(label); }
  std::vector<EmittedEvent> events() const;
  void clear_events();

  shell::StateRegistry states;
  FakeOpener opener_fake;
  FakeAutostart autostart_fake;
  FakeCredentialStore credentials_fake;
  std::unique_ptr<shell::ProcessRunner> process_runner;  // the real runner unless a test replaces it
  std::optional<int> exit_code;
  int activations = 0;
  std::optional<shell::TrayIconSettings> tray;
  std::optional<std::string> tray_error;
  bool tray_host = true;  // a panel shows the tray icon
  bool data_dir_unknown = false, log_dir_unknown = false;
  std::filesystem::path root;  // temporary directory holding data/ and logs/
  // Where the log folder is: root/logs, unless a test places it elsewhere before its first use.
  shell::LogFolderPlace log_place;

 private:
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  std::vector<std::string> order_;
  mutable std::mutex mutex_;
  std::vector<EmittedEvent> events_;
  std::vector<std::function<void()>> main_queue_;
  std::unique_ptr<shell::Runtime> runtime_;
  bool draining_ = false;
  shell::LogFolders log_folders_{[this]() -> Result<shell::LogFolderPlace> {
    if (log_dir_unknown) return fail("unknown path: log directory");
    return log_place;
  }};
};

}  // namespace murvex::testing
