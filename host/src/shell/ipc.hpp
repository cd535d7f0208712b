// The page's command bridge, without the webview: who may call, what a message means, which shell
// command answers it, and which windows an event reaches. The backend feeds it messages and carries
// out what it asks for on its own windows.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "config/app_config.hpp"
#include "shell/command.hpp"

namespace murvex::shell::ipc {

// Where a message came from, as the backend saw it.
struct Sender {
  std::string label;  // the window of the webview ("" when it is none of ours)
  bool main_frame = false;
  std::string uri;  // the address the webview shows
};

// Sends one message on the channel that the page passed with the call (progress events).
using ChannelSend = std::function<void(const Json& message)>;

// Shell commands answered by a plug-in that registers them with the router.
struct PluginCommands {
  // One command ("plugin:resources|close"), or, ending in "|", every command under that prefix.
  std::string name;
  // Runs on the backend's blocking pool when true, at once on the calling thread when false.
  bool blocking = false;
  // command: the part after a prefix ("" for a single command); progress is empty when the call
  // carried no channel.
  std::function<Result<Json>(std::string_view command, const Json& args, const ChannelSend& progress)> run;
};

// What the router needs from the backend.
class Backend {
 public:
  virtual ~Backend() = default;
  // Calls window.__MURVEX_IPC__.dispatch(message) in the window with this label.
  virtual void dispatch_to(const std::string& label, const Json& message) = 0;
  // The host's command handler; false when the name is none of the host's commands.
  virtual bool host_command(CommandCall call) = 0;
  virtual Result<void> open_url(const std::string& url) = 0;
  // Shows the open-file dialog over the window and answers the responder (a path, a list or null).
  virtual void open_dialog(const std::string& label, const Json& options, std::shared_ptr<Responder> responder) = 0;
  // Leaves through the normal exit path and starts the executable again.
  virtual void restart() = 0;
  virtual Result<void> start_dragging(const std::string& label) = 0;
  // Runs work that may block (update downloads) off the calling thread.
  virtual void spawn_blocking(std::function<void()> task) = 0;
};

class Router {
 public:
  Router(const config::AppConfig& config, std::string token, Backend& backend);

  // One message body from a page ({cmd, token, payload} or {cmd, token, raw}); the responder is answered
  // exactly once, here or later.
  void handle(const Sender& sender, std::string_view body, std::shared_ptr<Responder> responder);

  // Events from the host or a page: to every listener, or to the listeners for the one label and
  // those for any window. Each window gets the event once, with the ids of its listeners that hear it.
  void emit(std::string_view event, const Json& payload);
  void emit_to(std::string_view label, std::string_view event, const Json& payload);

  // A window's page went away (reload, navigation): its listeners go with it.
  void forget_window(std::string_view label);

  // Lets a plug-in answer its own shell commands.
  void add_plugin(PluginCommands commands);

  const std::string& token() const { return token_; }

 private:
  struct Listener {
    std::string label;  // the window that listens
    std::string event;
    std::optional<std::string> target;  // nullopt: any
  };

  void shell_command(const std::string& name, const std::string& label, const Json& args,
                     const std::shared_ptr<Responder>& responder);
  bool plugin_command(const std::string& name, const std::string& label, const Json& args,
                      const std::shared_ptr<Responder>& responder);
  // The ids of the listeners that hear the event (sent to `to_label`, or to all), by window.
  std::map<std::string, std::vector<std::uint32_t>> listeners_for(std::string_view event,
                                                                  std::optional<std::string_view> to_label);
  void deliver(std::string_view event, const Json& payload, std::optional<std::string_view> to_label);

  const config::AppConfig& config_;
  std::string token_;
  Backend& backend_;
  std::mutex mutex_;
  std::map<std::uint32_t, Listener> listeners_;
  std::uint32_t next_id_ = 1;
  std::vector<PluginCommands> plugins_;  // filled before the first message
};

// The text of the answer as the page's bridge reads it: {"ok":true,"value":…} or {"ok":false,"error":"…"}.
std::string answer_text(bool ok, const Json& value);

// The label an emit_to target names: a string, or an object with a "label".
std::optional<std::string> target_label(const Json& target);

}  // namespace murvex::shell::ipc
