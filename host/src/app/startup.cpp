#include "app/startup.hpp"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "app/states.hpp"
#include "app/tray.hpp"
#include "app/window_theme.hpp"
#include "app/windows.hpp"
#include "auth/commands.hpp"
#include "common/encoding.hpp"
#include "common/process_cmdline.hpp"
#include "common/system_error.hpp"
#include "frpc/config_store.hpp"
#include "shell/log.hpp"
#include "shell/startup_marks.hpp"
#include "sso/commands.hpp"

namespace murvex::app {
namespace fs = std::filesystem;

namespace {

// A configuration file directly inside the directory: "<dir>/<name>" with a plain name.
bool is_config_file_in(const std::string& path, const std::string& dir) {
  if (path.size() <= dir.size() + 1 || path.compare(0, dir.size(), dir) != 0 || path[dir.size()] != '/') return false;
  std::string name = path.substr(dir.size() + 1);
  return name.find('/') == std::string::npos && name != "." && name != "..";
}

// The parent process id from /proc/<pid>/stat ("pid (comm) state ppid …"); 0 when it cannot be read.
pid_t parent_of(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  long ppid = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) return 0;
  return static_cast<pid_t>(ppid);
}

[[noreturn]] void thread_creation_failed() { fatal("failed to spawn thread"); }

template <class F>
void spawn_thread(F&& f) {
  try {
    std::thread(std::forward<F>(f)).detach();
  } catch (const std::system_error&) {
    thread_creation_failed();
  }
}

}  // namespace

Result<int> kill_orphaned_frpc(const fs::path& frpc_path, const fs::path& config_dir) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return fail(errno_text(errno) + " (os error " + std::to_string(errno) + ")");
  const uid_t uid = ::getuid();
  const std::string exe = frpc_path.string(), dir = config_dir.string();
  const pid_t self = ::getpid();
  int killed = 0;
  while (dirent* e = ::readdir(proc)) {
    std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::stol(pid) == self) continue;
    struct stat st{};
    if (::stat(("/proc/" + pid).c_str(), &st) != 0 || st.st_uid != uid) continue;
    auto argv = read_process_cmdline(pid);
    if (argv.size() != 3 || argv[0] != exe || argv[1] != "-c" || !is_config_file_in(argv[2], dir)) continue;
    if (parent_of(pid) == self) continue;  // started by this run, not left over
    if (::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL) == 0) ++killed;
  }
  ::closedir(proc);
  return killed;
}

void clean_up_orphaned_frpc(shell::App& app) {
  auto dir = frpc::config_dir(app);
  if (!dir) return;
  if (utf8_lossy(dir->string()).empty()) return;
  auto log = shell::log::logger(shell::log::kFrpc);
  auto killed = kill_orphaned_frpc(app.processes().sidecar_path("frpc"), *dir);
  if (!killed)
    log->warn("[frpc] 启动自愈：pkill 执行失败：{}", killed.error());
  else if (*killed > 0)
    log->info("[frpc] 启动自愈：已清理上一轮残留的 frpc 孤儿进程");
  else
    log->info("[frpc] 启动自愈：无残留 frpc 孤儿进程");
}

Result<void> setup_app(shell::App& app) {
  shell::startup::begin("preferences");
  AppPrefs prefs = load_prefs(app);
  app.state().get<AppPrefsState>().set(prefs);
  apply_remembered_window_theme(app);
  shell::startup::end("preferences");

  for (const char* label : {"login", "console"})
    if (auto window = app.webview_window(label)) (void)window->set_titlebar_separator_none();

  // The key read and the clean-up run on threads of their own while the shell makes the webviews
  // and loads their pages; neither depends on the other. The clean-up spares this process's own
  // children, so a tunnel started before it ends is safe from it.
  const bool hide_on_start = prefs.hide_on_start;
  spawn_thread([&app, hide_on_start] { route_start_window(app, hide_on_start); });
  spawn_thread([&app] {
    shell::startup::Phase phase("orphan-clean-up");
    clean_up_orphaned_frpc(app);
  });
  return {};
}

void apply_remembered_window_theme(shell::App& app) {
  std::string theme = load_window_theme(app);
  if (auto* remembered = app.state().try_get<WindowThemeState>()) remembered->set(theme);
  apply_window_theme(app, theme);
}

void route_start_window(shell::App& app, bool hide_on_start) {
  shell::startup::begin("key-read");
  auto key = auth::read_stored_secret_key(app.credentials());
  shell::startup::end("key-read");
  StartRoute route{key.has_value(), hide_on_start, key ? "console" : "login"};
  if (auto* last = app.state().try_get<LastActive>()) last->set(route.label);
  if (key) {
    if (auto* session = app.state().try_get<auth::Session>()) session->set(std::move(*key));
  }
  app.run_on_main_thread([&app, route] { show_start_window(app, route); });
}

void show_start_window(shell::App& app, const StartRoute& route,
                       const std::function<void(shell::App&)>& start_suspend_timer) {
  if (route.session_restored) sso::emit_session_restored(app);
  if (!route.start_hidden) {
    if (auto window = app.webview_window(route.label)) {
      suspend_webview(app, route.label, false);
      shell::startup::begin("map");
      (void)window->show();
      (void)window->set_focus();
    }
  }
  // Nothing needs the tray before a window is up, and building it (the icon's file, the indicator's
  // bus calls) would only delay that window. Without a tray the application runs on: its windows
  // are then minimised on close instead of hidden (the shell's tray_visible()).
  {
    shell::startup::Phase phase("tray");
    if (auto tray = build_tray(app); !tray)
      shell::log::logger(shell::log::kLib)->error("[tray] 托盘无法创建：{}", tray.error());
  }
  // A start window kept hidden for the tray is shown minimised when nothing shows the tray's icon:
  // otherwise the running application could not be found on the desktop.
  if (route.start_hidden) app.when_tray_known([&app] { show_minimised_without_tray(app); });
  if (start_suspend_timer)
    start_suspend_timer(app);
  else
    spawn_thread([&app] { schedule_webview_suspend(app); });
}

void schedule_webview_suspend(shell::App& app, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  app.run_on_main_thread([&app] { suspend_hidden_webviews(app); });
}

void suspend_hidden_webviews(shell::App& app) {
  for (auto& window : app.webview_windows()) {
    auto visible = window->is_visible();
    if (!visible || !*visible) suspend_webview(app, window->label(), true);
  }
}

}  // namespace murvex::app
