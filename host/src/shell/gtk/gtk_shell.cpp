// Running the GTK application: the plug-ins in the builder's order, the windows, the main loop.
#include "shell/gtk/gtk_shell.hpp"

#include <glib-unix.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/crypto.hpp"
#include "common/encoding.hpp"
#include "common/private_directory.hpp"
#include "common/process_cmdline.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/linux/child_environment.hpp"
#include "shell/linux/xdg_paths.hpp"
#include "shell/log.hpp"
#include "shell/startup_marks.hpp"
#include "shell/updater/updater.hpp"

namespace murvex::shell::gtk {
namespace fs = std::filesystem;
namespace {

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

}  // namespace

GtkApp::GtkApp(Builder& builder, config::AppConfig config, const config::EmbeddedAssetTable& assets)
    : builder_(builder),
      config_(std::move(config)),
      assets_(assets),
      token_(random_token()),
      log_folders_([identifier = config_.identifier] { return resolve_app_log_place(identifier); }) {}

// Plug-ins in the builder's order. An exit code: this process must end now (a second instance).
std::optional<int> GtkApp::init_plugins() {
  // Without a data directory the application still runs: nothing it stores outlives the process.
  if (auto data_dir = resolve_app_data_dir(config_.identifier)) {
    data_dir_ = *data_dir;
    (void)create_private_directory(*data_dir_);
  } else {
    std::fprintf(stderr, "application data directory: %s\n", data_dir.error().c_str());
  }
  runtime_dir_ = fs::path(g_get_user_runtime_dir()) / config_.identifier;
  std::error_code ec;
  executable_ = fs::read_symlink("/proc/self/exe", ec);

  std::optional<int> end_now;
  for (const auto& spec : builder_.plugins()) {
    std::visit(
        [&](const auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, plugin::SingleInstance>) {
            auto claim = SingleInstanceGuard::acquire(runtime_dir_, read_process_cmdline("self"), current_dir());
            if (!claim) {
              // Without the guard the application still runs; a second copy may then start as well.
              std::fprintf(stderr, "single instance: %s\n", claim.error().c_str());
              return;
            }
            runtime_dir_private_ = true;
            switch (claim->role) {
              case InstanceClaim::Role::HandedOver:
                end_now = 0;
                return;
              case InstanceClaim::Role::Unanswered:
                std::fprintf(stderr,
                             "single instance: an instance is running but did not answer; not starting another\n");
                end_now = 1;
                return;
              case InstanceClaim::Role::Primary:
                break;
            }
            guard_ = std::move(claim->guard);
            guard_->start([this, cb = p.on_second_instance](std::vector<std::string> args, std::string cwd) {
              if (!cb) return;
              post([this, cb, args = std::move(args), cwd = std::move(cwd)] { cb(*this, args, cwd); });
            });
          } else if constexpr (std::is_same_v<T, plugin::Log>) {
            log::init(p.stdout_target, p.log_dir_target ? &log_folders_ : nullptr);
          } else if constexpr (std::is_same_v<T, plugin::WindowState>) {
            if (!data_dir_) return;
            window_state_enabled_ = true;
            window_state_file_ = *data_dir_ / p.filename;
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
    if (end_now) return end_now;
  }
  if (!autostart_)
    autostart_ = std::make_unique<XdgAutostart>(resolve_config_home().value_or("/nonexistent"), config_.identifier,
                                                config_.product_name, executable_);
  if (!processes_) processes_ = make_process_runner();
  credentials_ = make_credential_store();
  return std::nullopt;
}

void GtkApp::save_window_states_now() {
  if (!window_state_enabled_) return;
  for (auto& w : windows_)
    if (auto g = w->geometry()) saved_states_[w->label()] = *g;
  if (auto r = save_window_states(window_state_file_, saved_states_); !r)
    log::logger(log::kLib)->warn("window state: {}", r.error());
}

gboolean GtkApp::on_unix_signal(gpointer self) {
  static_cast<GtkApp*>(self)->exit(0);
  return G_SOURCE_CONTINUE;
}

int GtkApp::run() {
  mark_main_thread();
  startup::begin("plug-ins");
  if (auto code = init_plugins()) return *code;  // another instance runs; nothing else happens here
  startup::end("plug-ins");
  startup::begin("gtk-init");
  if (!gtk_init_check(nullptr, nullptr)) fatal("cannot open the display");
  startup::end("gtk-init");
  // The web context before any thread that uses GIO starts: its class set-up registers GIO types
  // under GObject's class lock, and a thread that registers the same types meanwhile (the session
  // bus connection of the key read or of the tray watch) waits for that lock while holding their
  // one-time set-up, which the set-up here waits for: both would hang for good.
  {
    startup::Phase phase("web-context");
    create_context();
  }

  router_ = std::make_unique<ipc::Router>(config_, token_, *this);
  updater::register_commands(*router_, config_);
  startup::begin("windows");
  for (const auto& wc : config_.windows) create_window(wc);
  startup::end("windows");
  tray_host_ = std::make_unique<StatusNotifierWatch>([this](bool registered) { on_tray_host_answer(registered); });
  // Called from GDK's event filter: the tray is built from the loop instead.
  xembed_tray_ = std::make_unique<XembedTrayWatch>([this] { post([this] { on_tray_appeared(); }); },
                                                   [this] { post([this] { on_xembed_tray_gone(); }); });

  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, on_unix_signal, this);

  loop_ = g_main_loop_new(nullptr, FALSE);
  set_loop_running(true);
  // The hook runs once the windows exist, before their webviews: what it starts on other threads
  // (the start window's routing) runs while the webviews are made and their pages load. Nothing
  // the hook does on this thread reaches a webview; the start window is shown from the loop.
  if (builder_.hooks().setup)
    if (auto r = builder_.hooks().setup(*this); !r) fatal("setup failed: " + r.error());
  // The first window's webview now, the others from the loop: a start window that the routing has
  // chosen by then is shown before they are made (a window shows before its webview is in it).
  {
    startup::Phase phase("web-views");
    if (!windows_.empty()) create_web_view(*windows_.front(), config_.windows.front());
  }
  post([this] {
    startup::Phase phase("other-web-views");
    for (size_t i = 1; i < windows_.size(); ++i) create_web_view(*windows_[i], config_.windows[i]);
  });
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

int run(Builder& builder, config::AppConfig config, const config::EmbeddedAssetTable& assets) {
  // WebKit serves its remote inspector to anyone who can reach the address these name: any local
  // user could then run script in the page and call the host's commands. Only development builds,
  // which WebKit automation drives anyway, keep them. Cleared here, while no other thread runs.
  if (!config.automation_allowed)
    for (const char* name : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"}) ::unsetenv(name);
  // The views draw without hardware acceleration (webviews.cpp), so WebKit's DMA-BUF renderer has
  // nothing to show; left on, it still opens a GL display and context in this process (4 MiB under
  // llvmpipe). Kept out of the programs the application starts.
  set_own_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // The pages' script runs in short bursts of interface work, which the script engine's top tier
  // (FTL) seldom reaches and never repays: without it the web process starts 1.5 MiB smaller, and
  // typing and a log flood run no slower.
  set_own_variable("JSC_useFTLJIT", "false");
  // Never destroyed: threads of the runtime and late posted work may still reach it while the process ends.
  auto* app = new GtkApp(builder, std::move(config), assets);
  return app->run();
}

}  // namespace murvex::shell::gtk
