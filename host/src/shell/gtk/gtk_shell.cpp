#include "shell/gtk/gtk_shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/crypto.hpp"
#include "common/encoding.hpp"
#include "shell/asset_server.hpp"
#include "shell/gtk/file_dialog.hpp"
#include "shell/gtk/gio_opener.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/tray_indicator.hpp"
#include "shell/ipc.hpp"
#include "shell/key_blocker.hpp"
#include "shell/log.hpp"
#include "shell/paths.hpp"
#include "shell/scripts.hpp"
#include "shell/updater/updater.hpp"
#include "shell/linux/single_instance.hpp"
#include "shell/window_state.hpp"
#include "shell/linux/xdg_autostart.hpp"

namespace murvex::shell::gtk {
namespace {

namespace fs = std::filesystem;

// Answers one page call through WebKit's script message reply, on the main thread.
class ScriptReplyResponder : public Responder {
 public:
  ScriptReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ScriptReplyResponder() override {
    // Every call gets its one answer, also when a handler dropped it.
    if (!answered()) reject("the command ended without an answer");
  }

 protected:
  void deliver(bool ok, Json value) override {
    std::string text = ipc::answer_text(ok, value);
    post([reply = reply_, context = context_, text = std::move(text)] {
      JSCValue* v = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

std::vector<std::string> own_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<std::string> args;
  std::string s = ss.str(), cur;
  for (char c : s) {
    if (c == '\0') {
      args.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return args;
}

std::string current_dir() {
  std::error_code ec;
  auto p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

std::string random_token() {
  std::array<std::uint8_t, 24> bytes{};
  random_bytes(bytes);
  return hex_lower(bytes);
}

class GtkApp final : public App, public ipc::Backend {
 public:
  GtkApp(Builder& builder, config::AppConfig config, const config::EmbeddedAssetTable& assets)
      : builder_(builder), config_(std::move(config)), assets_(assets), token_(random_token()) {}

  int run();

  // ---- App ----
  std::shared_ptr<WebviewWindow> webview_window(std::string_view label) override {
    for (auto& w : windows_)
      if (w->label() == label) return w;
    return nullptr;
  }
  std::vector<std::shared_ptr<WebviewWindow>> webview_windows() override {
    return {windows_.begin(), windows_.end()};
  }
  Result<void> emit(std::string_view event, const Json& payload) override {
    router_->emit(event, payload);
    return {};
  }
  Result<void> emit_to(std::string_view label, std::string_view event, const Json& payload) override {
    router_->emit_to(label, event, payload);
    return {};
  }
  Result<void> run_on_main_thread(std::function<void()> task) override {
    post(std::move(task));
    return {};
  }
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
  Result<fs::path> app_data_dir() override { return resolve_app_data_dir(config_.identifier); }
  Result<fs::path> app_log_dir() override { return resolve_app_log_dir(config_.identifier); }
  std::string package_version() override { return config_.version; }
  Opener& opener() override { return opener_; }
  shell::Autostart& autostart() override { return *autostart_; }
  CredentialStore& credentials() override { return *credentials_; }
  ProcessRunner& processes() override { return *processes_; }
  Runtime& runtime() override { return *runtime_; }
  Result<void> build_tray(TraySpec spec) override {
    return call_on_main<void>([this, spec = std::move(spec)]() mutable -> Result<void> {
      auto tray = TrayIndicator::build(std::move(spec), runtime_dir_ / "tray");
      if (!tray) return std::unexpected(tray.error());
      tray_ = std::move(*tray);
      return {};
    });
  }

  // ---- ipc::Backend ----
  void dispatch_to(const std::string& label, const Json& message) override {
    std::string script = "window.__MURVEX_IPC__&&window.__MURVEX_IPC__.dispatch(" + message.dump() + ")";
    post([this, label, script = std::move(script)] {
      if (auto w = find(label))
        webkit_web_view_evaluate_javascript(w->web_view(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    });
  }
  bool host_command(CommandCall call) override {
    return builder_.hooks().command ? builder_.hooks().command(*this, std::move(call)) : false;
  }
  Result<void> open_url(const std::string& url) override { return opener_.open_url(url); }
  void open_dialog(const std::string& label, const Json& options, std::shared_ptr<Responder> responder) override {
    post([this, label, options, responder] {
      auto w = find(label);
      open_file_dialog(w ? w->gtk_window() : nullptr, options, [responder](Json v) { responder->resolve(std::move(v)); });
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
  void spawn_blocking(std::function<void()> task) override { runtime_->spawn_blocking(std::move(task)); }

 private:
  std::shared_ptr<GtkWebviewWindow> find(std::string_view label) {
    for (auto& w : windows_)
      if (w->label() == label) return w;
    return nullptr;
  }

  bool init_plugins();
  void create_context();
  void create_window(const config::WindowConfig& wc);
  void save_window_states_now();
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

  Builder& builder_;
  config::AppConfig config_;
  const config::EmbeddedAssetTable& assets_;
  std::string token_;
  std::unique_ptr<ipc::Router> router_;

  fs::path data_dir_, runtime_dir_, executable_;
  std::unique_ptr<SingleInstanceGuard> guard_;
  GioOpener opener_;
  std::unique_ptr<XdgAutostart> autostart_;
  std::unique_ptr<CredentialStore> credentials_;
  std::unique_ptr<ProcessRunner> processes_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<TrayIndicator> tray_;

  bool window_state_enabled_ = false;
  fs::path window_state_file_;
  WindowStates saved_states_;
  unsigned key_flags_ = 0;

  WebKitWebContext* context_ = nullptr;
  std::vector<std::shared_ptr<GtkWebviewWindow>> windows_;
  std::weak_ptr<GtkWebviewWindow> last_window_;
  GMainLoop* loop_ = nullptr;
  std::atomic<int> exit_code_{0};
  std::atomic<bool> restart_{false};
};

// Plug-ins in the builder's order. False: this is a second instance and the process must end now.
bool GtkApp::init_plugins() {
  auto data_dir = resolve_app_data_dir(config_.identifier);
  if (!data_dir) fatal("application data directory: " + data_dir.error());
  data_dir_ = *data_dir;
  runtime_dir_ = fs::path(g_get_user_runtime_dir()) / config_.identifier;
  std::error_code ec;
  executable_ = fs::read_symlink("/proc/self/exe", ec);

  for (const auto& spec : builder_.plugins()) {
    bool second = false;
    std::visit(
        [&](const auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, plugin::SingleInstance>) {
            auto guard = SingleInstanceGuard::acquire(runtime_dir_, own_command_line(), current_dir());
            if (!guard) {
              // Without the guard the application still runs; a second copy may then start as well.
              std::fprintf(stderr, "single instance: %s\n", guard.error().c_str());
              return;
            }
            if (!*guard) {
              second = true;
              return;
            }
            guard_ = std::move(*guard);
            guard_->start([this, cb = p.on_second_instance](std::vector<std::string> args, std::string cwd) {
              if (!cb) return;
              post([this, cb, args = std::move(args), cwd = std::move(cwd)] { cb(*this, args, cwd); });
            });
          } else if constexpr (std::is_same_v<T, plugin::Log>) {
            std::optional<fs::path> log_dir;
            if (p.log_dir_target)
              if (auto d = resolve_app_log_dir(config_.identifier)) log_dir = *d;
            log::init(p.stdout_target, log_dir);
          } else if constexpr (std::is_same_v<T, plugin::WindowState>) {
            window_state_enabled_ = true;
            window_state_file_ = data_dir_ / p.filename;
            saved_states_ = load_window_states(window_state_file_);
          } else if constexpr (std::is_same_v<T, plugin::Autostart>) {
            auto home = resolve_config_home();
            autostart_ = std::make_unique<XdgAutostart>(home ? *home : fs::path("/nonexistent"), config_.identifier,
                                                        config_.product_name, executable_);
          } else if constexpr (std::is_same_v<T, plugin::KeyBlocker>) {
            key_flags_ = p.flags;
          } else if constexpr (std::is_same_v<T, plugin::ChildProcess>) {
            processes_ = make_process_runner();
          }
        },
        spec);
    if (second) return false;
  }
  if (!autostart_)
    autostart_ = std::make_unique<XdgAutostart>(resolve_config_home().value_or("/nonexistent"), config_.identifier,
                                                config_.product_name, executable_);
  if (!processes_) processes_ = make_process_runner();
  credentials_ = make_credential_store();
  runtime_ = std::make_unique<Runtime>();
  return true;
}

void GtkApp::create_context() {
  std::error_code ec;
  fs::path web_data = data_dir_ / "webview";
  fs::path web_cache = fs::path(g_get_user_cache_dir()) / config_.identifier / "webview";
  fs::create_directories(web_data, ec);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  webkit_web_context_register_uri_scheme(context_, std::string(kAppScheme).c_str(), on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());

  if (config_.automation_allowed) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

void GtkApp::create_window(const config::WindowConfig& wc) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  Json init = Json::object();
  init["label"] = wc.label;
  init["token"] = token_;
  Json keys = Json::array();
  for (const auto& k : blocked_keys(key_flags_)) keys.push_back(Json{{"key", k.key}, {"ctrl", k.ctrl}, {"shift", k.shift}});
  init["blockedKeys"] = keys;
  init["blockContextMenu"] = blocks_context_menu(key_flags_);
  std::string init_script = "window.__MURVEX_INIT__ = " + init.dump() + ";";
  for (std::string_view source : {std::string_view(init_script), scripts::key_blocker_js(), scripts::ipc_js()}) {
    std::string text(source);
    WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "murvex", nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, config_.automation_allowed);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            gboolean(config_.automation_allowed), nullptr));
  g_object_unref(settings);
  g_object_unref(content);

  std::optional<WindowGeometry> saved;
  if (window_state_enabled_)
    if (auto it = saved_states_.find(wc.label); it != saved_states_.end()) saved = it->second;

  GtkWebviewWindow::Callbacks callbacks;
  callbacks.on_event = [this](GtkWebviewWindow& w, WindowEvent& ev) {
    if (ev.kind == WindowEvent::Kind::Focused && ev.focused) last_window_ = find(w.label());
    if (builder_.hooks().window_event) builder_.hooks().window_event(*this, w, ev);
  };
  callbacks.on_hidden = [this](GtkWebviewWindow&) { save_window_states_now(); };
  auto window = std::make_shared<GtkWebviewWindow>(wc, view, saved, std::move(callbacks));
  windows_.push_back(window);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(content, "script-message-with-reply-received::murvex", G_CALLBACK(on_script_message), window.get());
  g_object_set_data(G_OBJECT(view), "murvex-app", this);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer w) {
                     // A new document: listeners of the old one are gone with it.
                     if (e != WEBKIT_LOAD_COMMITTED) return;
                     auto* app = static_cast<GtkApp*>(g_object_get_data(G_OBJECT(v), "murvex-app"));
                     app->router_->forget_window(static_cast<GtkWebviewWindow*>(w)->label());
                   }),
                   window.get());
  if (blocks_context_menu(key_flags_))
    g_signal_connect(view, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) -> gboolean {
                       return TRUE;
                     }),
                     nullptr);
  std::string page = wc.page.empty() ? "/index.html" : wc.page;
  if (page.front() != '/') page.insert(page.begin(), '/');
  window->load(std::string(kAppOrigin) + page);
}

void GtkApp::save_window_states_now() {
  if (!window_state_enabled_) return;
  for (auto& w : windows_)
    if (auto g = w->geometry()) saved_states_[w->label()] = *g;
  if (auto r = save_window_states(window_state_file_, saved_states_); !r)
    log::logger(log::kLib)->warn("window state: {}", r.error());
}

void GtkApp::on_scheme_request(WebKitURISchemeRequest* request, gpointer p) {
  auto* self = static_cast<GtkApp*>(p);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_app_origin(uri)) {
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  gchar* path = g_uri_unescape_string(raw_path ? raw_path : "/", nullptr);
  AssetResponse r = serve_asset(self->assets_, self->config_.content_security_policy, path ? path : "/");
  g_free(path);

  GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(response, r.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  if (r.content_security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", r.content_security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean GtkApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Only the application's own origin; a dropped file (file://) or a link elsewhere never navigates.
    if (!uri || !is_app_origin(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

gboolean GtkApp::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer w) {
  auto* window = static_cast<GtkWebviewWindow*>(w);
  auto* self = static_cast<GtkApp*>(g_object_get_data(G_OBJECT(window->web_view()), "murvex-app"));
  auto responder = std::make_shared<ScriptReplyResponder>(reply, jsc_value_get_context(value));
  std::string body;
  if (jsc_value_is_string(value)) {
    gchar* s = jsc_value_to_string(value);
    body = s ? s : "";
    g_free(s);
  }
  ipc::Sender sender;
  sender.label = window->label();
  // The bridge and its token exist only in the top frame (the scripts are injected there alone).
  sender.main_frame = true;
  const char* uri = webkit_web_view_get_uri(window->web_view());
  sender.uri = uri ? uri : "";
  self->router_->handle(sender, body, std::move(responder));
  return TRUE;
}

void GtkApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config_.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(app->config_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
  g_signal_connect(session, "will-close", G_CALLBACK(on_automation_will_close), self);
}

WebKitWebView* GtkApp::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  for (auto& w : app->windows_)
    if (gtk_widget_get_visible(GTK_WIDGET(w->gtk_window()))) return w->web_view();
  return app->windows_.empty() ? nullptr : app->windows_.front()->web_view();
}

void GtkApp::on_automation_will_close(WebKitAutomationSession*, gpointer self) { static_cast<GtkApp*>(self)->exit(0); }

gboolean GtkApp::on_unix_signal(gpointer self) {
  static_cast<GtkApp*>(self)->exit(0);
  return G_SOURCE_CONTINUE;
}

void GtkApp::exec_self() {
  if (executable_.empty()) return;
  std::error_code ec;
  std::string exe = executable_.string();
  // A replaced executable reads as "<path> (deleted)"; the new file is at the plain path.
  if (exe.ends_with(" (deleted)")) exe.resize(exe.size() - std::strlen(" (deleted)"));
  // The new image starts clean: the web processes of this one are ended and reaped (they would stay
  // behind as zombies), and no descriptor of this image (the display connection among them) survives.
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child; in >> child;) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  char* argv[] = {exe.data(), nullptr};
  ::execv(exe.c_str(), argv);
  std::fprintf(stderr, "restart failed: %s\n", std::strerror(errno));
}

int GtkApp::run() {
  mark_main_thread();
  if (!init_plugins()) return 0;  // the running instance was told; nothing else happens here
  if (!gtk_init_check(nullptr, nullptr)) fatal("cannot open the display");

  router_ = std::make_unique<ipc::Router>(config_, token_, *this);
  updater::register_commands(*router_, config_);
  create_context();
  for (const auto& wc : config_.windows) create_window(wc);

  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, on_unix_signal, this);

  loop_ = g_main_loop_new(nullptr, FALSE);
  set_loop_running(true);
  if (builder_.hooks().setup)
    if (auto r = builder_.hooks().setup(*this); !r) fatal("setup failed: " + r.error());
  if (builder_.hooks().run_event) builder_.hooks().run_event(*this, RunEvent::Ready);

  g_main_loop_run(loop_);

  set_loop_running(false);
  save_window_states_now();
  if (builder_.hooks().run_event) builder_.hooks().run_event(*this, RunEvent::Exit);
  log::flush();
  if (guard_) guard_->release();
  if (restart_) exec_self();
  return exit_code_;
}

}  // namespace

int run(Builder& builder, config::AppConfig config, const config::EmbeddedAssetTable& assets) {
  // Never destroyed: threads of the runtime and late posted work may still reach it while the process ends.
  auto* app = new GtkApp(builder, std::move(config), assets);
  return app->run();
}

}  // namespace murvex::shell::gtk
