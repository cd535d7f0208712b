// The GTK application: the shell's App and the page bridge's backend on GTK 3 and WebKitGTK.
// gtk_shell.cpp runs it and its plug-ins, web_context.cpp holds the web context (app scheme,
// navigation policy, automation), webviews.cpp the windows' webviews and page calls, and
// restart.cpp the restart into a new image, gtk_tray.cpp the tray.
#pragma once
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.hpp"
#include "config/assets.hpp"
#include "shell/app.hpp"
#include "shell/gtk/file_dialog.hpp"
#include "shell/gtk/gio_opener.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/tray_indicator.hpp"
#include "shell/gtk/xembed_tray_watch.hpp"
#include "shell/ipc.hpp"
#include "shell/linux/loopback_peer.hpp"
#include "shell/linux/single_instance.hpp"
#include "shell/linux/status_notifier_watch.hpp"
#include "shell/linux/xdg_autostart.hpp"
#include "shell/page_message_queue.hpp"
#include "shell/paths.hpp"
#include "shell/runtime.hpp"
#include "shell/window_state.hpp"

namespace murvex::shell::gtk {

class GtkApp final : public App, public ipc::Backend {
 public:
  GtkApp(Builder& builder, config::AppConfig config, const config::EmbeddedAssetTable& assets);

  int run();

  // ---- App ----
  std::shared_ptr<WebviewWindow> webview_window(std::string_view label) override {
    for (auto& w : windows_)
      if (w->label() == label) return w;
    return nullptr;
  }
  std::vector<std::shared_ptr<WebviewWindow>> webview_windows() override { return {windows_.begin(), windows_.end()}; }
  void emit(std::string_view event, const Json& payload) override { router_->emit(event, payload); }
  void emit_to(std::string_view label, std::string_view event, const Json& payload) override {
    router_->emit_to(label, event, payload);
  }
  void run_on_main_thread(std::function<void()> task) override { post(std::move(task)); }
  bool on_main_thread() const override { return gtk::on_main_thread(); }
  void exit(int code) override {
    exit_code_ = code;
    post([this] {
      if (loop_) g_main_loop_quit(loop_);
    });
  }
  void activate() override {
    if (!gtk::on_main_thread()) return;
    auto w = last_window_.lock();
    if (w && gtk_widget_get_visible(GTK_WIDGET(w->gtk_window()))) gtk_window_present(w->gtk_window());
  }
  StateRegistry& state() override { return builder_.states(); }
  Result<std::filesystem::path> app_data_dir() override { return resolve_app_data_dir(config_.identifier); }
  Result<std::filesystem::path> app_log_dir() override { return resolve_app_log_dir(config_.identifier); }
  LogFolders& log_folders() override { return log_folders_; }
  std::string package_version() override { return config_.version; }
  Opener& opener() override { return opener_; }
  shell::Autostart& autostart() override { return *autostart_; }
  CredentialStore& credentials() override { return *credentials_; }
  ProcessRunner& processes() override { return *processes_; }
  // Made at its first use, not at start-up: its two dozen threads would delay the first window.
  Runtime& runtime() override {
    std::call_once(runtime_made_, [this] { runtime_ = std::make_unique<Runtime>(); });
    return *runtime_;
  }
  bool connection_from_this_user(int connection) override { return tcp_peer_uid(connection) == ::getuid(); }
  // Made at once when a tray can show it, otherwise once one comes (gtk_tray.cpp).
  Result<void> build_tray(TrayIconSettings spec) override;
  // A built tray shown by a StatusNotifier host, or its fallback icon docked in an XEmbed system tray.
  bool tray_visible() override;
  void when_tray_known(std::function<void()> then) override;

  // ---- ipc::Backend ----
  void dispatch_to(const std::string& label, const Json& message) override {
    if (page_messages_.push(label, json_text(message))) post([this, label] { deliver_page_messages(label); });
  }
  bool host_command(CommandCall call) override {
    return builder_.hooks().command ? builder_.hooks().command(*this, std::move(call)) : false;
  }
  Result<void> open_url(const std::string& url) override { return opener_.open_url(url); }
  void open_dialog(const std::string& label, const Json& options, std::shared_ptr<Responder> responder) override {
    post([this, label, options, responder] {
      auto w = find(label);
      open_file_dialog(w ? w->gtk_window() : nullptr, options,
                       [responder](Json v) { responder->resolve(std::move(v)); });
    });
  }
  void restart() override {
    restart_ = true;
    exit(0);
  }
  Result<void> start_dragging(const std::string& label) override {
    auto w = find(label);
    if (!w) return fail("no window " + label);
    return w->start_dragging();
  }
  void spawn_blocking(std::function<void()> task) override { runtime().spawn_blocking(std::move(task)); }

 private:
  std::shared_ptr<GtkWebviewWindow> find(std::string_view label) {
    for (auto& w : windows_)
      if (w->label() == label) return w;
    return nullptr;
  }

  std::optional<int> init_plugins();
  Result<std::filesystem::path> tray_icon_dir();
  // Whether a StatusNotifier host or an XEmbed system tray is there to show the tray's icon.
  bool tray_can_show() const;
  // Builds the tray asked for by build_tray, if it waits for a tray and none is built yet. Main thread.
  Result<void> build_waiting_tray();
  // A StatusNotifier host registered or an XEmbed system tray started. Main thread.
  void on_tray_appeared();
  // The StatusNotifier watch's answer came or changed: a host that comes gets the tray built, one
  // that leaves a built tray is the TrayGone run event. Main thread.
  void on_tray_host_answer(bool registered);
  // The XEmbed system tray ended: the TrayGone run event when it showed the tray. Main thread.
  void on_xembed_tray_gone();
  void create_context();
  // The window, hidden and still without its webview.
  void create_window(const config::WindowConfig& wc);
  // The window's webview, its page bridge and the load of its page; the first window's view first.
  void create_web_view(GtkWebviewWindow& window, const config::WindowConfig& wc);
  void save_window_states_now();
  // Hands the window's next batch of waiting messages to its page; the end of that evaluation
  // hands over the batch after it. Main thread.
  void deliver_page_messages(const std::string& label);
  void exec_self();

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer window);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);
  static void on_automation_will_close(WebKitAutomationSession*, gpointer self);
  static gboolean on_unix_signal(gpointer self);
  static void on_page_messages_delivered(GObject* view, GAsyncResult* result, gpointer delivery);

  Builder& builder_;
  config::AppConfig config_;
  const config::EmbeddedAssetTable& assets_;
  std::string token_;
  std::unique_ptr<ipc::Router> router_;
  PageMessageQueue page_messages_;

  std::optional<std::filesystem::path> data_dir_;  // none when it cannot be resolved
  LogFolders log_folders_;
  std::filesystem::path runtime_dir_, executable_;
  bool runtime_dir_private_ = false;  // the single-instance guard found it a private directory of this user
  std::unique_ptr<SingleInstanceGuard> guard_;
  GioOpener opener_;
  std::unique_ptr<XdgAutostart> autostart_;
  std::unique_ptr<CredentialStore> credentials_;
  std::unique_ptr<ProcessRunner> processes_;
  std::once_flag runtime_made_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<TrayIndicator> tray_;
  std::optional<TrayIconSettings> waiting_tray_;  // asked for while nothing could show it
  std::atomic<bool> tray_built_{false};
  std::unique_ptr<StatusNotifierWatch> tray_host_;          // made before the start-up hook, then kept
  std::unique_ptr<XembedTrayWatch> xembed_tray_;            // likewise
  std::vector<std::function<void()>> waiting_tray_answer_;  // when_tray_known before the answer
  bool tray_answered_ = false;                              // main thread

  bool window_state_enabled_ = false;
  std::filesystem::path window_state_file_;
  WindowStates saved_states_;
  unsigned key_flags_ = 0;

  WebKitWebContext* context_ = nullptr;
  std::vector<std::shared_ptr<GtkWebviewWindow>> windows_;
  std::weak_ptr<GtkWebviewWindow> last_window_;
  GMainLoop* loop_ = nullptr;
  std::atomic<int> exit_code_{0};
  std::atomic<bool> restart_{false};
};

}  // namespace murvex::shell::gtk
