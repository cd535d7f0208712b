// The application handle and its assembly: what the host needs from a webview shell.
// The GTK backend implements it; tests use a recording fake of the same interface.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/command.hpp"
#include "shell/log_folders.hpp"
#include "shell/plugins.hpp"
#include "shell/state.hpp"
#include "shell/tray.hpp"
#include "shell/window.hpp"

namespace murvex::shell {

class Runtime;

class App {
 public:
  virtual ~App() = default;

  virtual std::shared_ptr<WebviewWindow> webview_window(std::string_view label) = 0;
  virtual std::vector<std::shared_ptr<WebviewWindow>> webview_windows() = 0;

  // Events to every window, or to the windows with this label.
  virtual void emit(std::string_view event, const Json& payload) = 0;
  virtual void emit_to(std::string_view label, std::string_view event, const Json& payload) = 0;

  // Posts the task to the main thread; never waits for it.
  virtual void run_on_main_thread(std::function<void()> task) = 0;
  virtual bool on_main_thread() const = 0;
  // Asks the event loop to end with this exit code (the Exit run event follows).
  virtual void exit(int code) = 0;
  // Makes the application the active one (main thread only).
  virtual void activate() = 0;

  virtual StateRegistry& state() = 0;
  virtual Result<std::filesystem::path> app_data_dir() = 0;
  virtual Result<std::filesystem::path> app_log_dir() = 0;
  // The log folder and the tunnels folder in it: the only way to the files of the logs.
  virtual LogFolders& log_folders() = 0;
  virtual std::string package_version() = 0;

  virtual Opener& opener() = 0;
  virtual Autostart& autostart() = 0;
  virtual CredentialStore& credentials() = 0;
  virtual ProcessRunner& processes() = 0;
  virtual Runtime& runtime() = 0;
  // Whether the process at the other end of this accepted loopback TCP connection runs as this
  // process's user; false when that cannot be told.
  virtual bool connection_from_this_user(int connection) = 0;

  virtual Result<void> build_tray(TrayIconSettings spec) = 0;
  // Whether something on the desktop shows the tray icon now (a panel hosting tray icons). Without
  // it, a window hidden to the tray could not be brought back by the user.
  virtual bool tray_visible() = 0;
  // Calls then on the main thread once the desktop has answered whether it shows tray icons (at
  // once if it has), so that tray_visible() is its answer rather than a guess.
  virtual void when_tray_known(std::function<void()> then) = 0;
};

// ---- assembly ----

struct Hooks {
  std::function<Result<void>(App&)> setup;
  std::function<void(App&, WebviewWindow&, WindowEvent&)> window_event;
  // Returns whether the name is one of the host's commands; when false the shell answers the call.
  std::function<bool(App&, CommandCall)> command;
  std::function<void(App&, RunEvent)> run_event;
};

// The shell's plug-ins, by kind, with the settings the host gives them; initialised in the
// order they are registered.
namespace plugin {
struct SingleInstance {
  std::function<void(App&, std::vector<std::string> args, std::string cwd)> on_second_instance;
};
struct Log {
  enum class Level { Trace, Debug, Info, Warn, Error };
  Level level = Level::Info;
  bool stdout_target = true;
  bool log_dir_target = true;
};
struct Opener {};
struct Dialog {};
struct ChildProcess {};
struct WindowState {
  std::string filename = ".window-state.json";
  bool size = true, position = true, maximized = false, visible = false, decorations = false, fullscreen = false;
};
struct Autostart {
  enum class Method { LaunchAgent, AppleScript };
  Method method = Method::LaunchAgent;
  std::vector<std::string> args;
};
struct Updater {};
struct Process {};
struct KeyBlocker {
  unsigned flags = 0;
};
}  // namespace plugin

using PluginSettings =
    std::variant<plugin::SingleInstance, plugin::Log, plugin::Opener, plugin::Dialog, plugin::ChildProcess,
                 plugin::WindowState, plugin::Autostart, plugin::Updater, plugin::Process, plugin::KeyBlocker>;

class Builder {
 public:
  Builder& plugin(PluginSettings spec) {
    plugins_.push_back(std::move(spec));
    return *this;
  }
  template <class T, class... Args>
  Builder& manage(Args&&... args) {
    states_.manage<T>(std::forward<Args>(args)...);
    return *this;
  }
  Builder& hooks(Hooks h) {
    hooks_ = std::move(h);
    return *this;
  }

  const std::vector<PluginSettings>& plugins() const { return plugins_; }
  StateRegistry& states() { return states_; }
  Hooks& hooks() { return hooks_; }

 private:
  std::vector<PluginSettings> plugins_;
  StateRegistry states_;
  Hooks hooks_;
};

}  // namespace murvex::shell
