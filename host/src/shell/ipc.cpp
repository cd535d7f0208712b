/*
 * Routes each page message: handle parses the body and refuses any sender that is not a known
 * window's top frame on the app origin holding the session token, then passes "plugin:" names to
 * shell_command and every other name to the backend's host_command. shell_command answers the
 * event, opener, dialog, process and dragging commands itself and hands the rest to registered
 * plug-ins, which may run on the blocking pool and get a progress function for a channel found in
 * their arguments. Listeners sit in one id-keyed map under the mutex; emit and emit_to group the
 * matching ids by window, so each window gets one dispatch per event.
 */
#include "shell/ipc.hpp"

#include <algorithm>
#include <limits>

#include "common/encoding.hpp"
#include "shell/asset_server.hpp"
#include "shell/capability.hpp"

namespace murvex::shell::ipc {
namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// The first channel id among the call's arguments (the page passes channels as "__CHANNEL__:<id>").
std::optional<std::int64_t> find_channel(const Json& args) {
  if (args.is_string()) {
    const auto& s = args.get_ref<const std::string&>();
    if (!s.starts_with(kChannelPrefix)) return std::nullopt;
    // Only the prefix followed by a number that uses up the rest counts: "__CHANNEL__:12" gives
    // 12, while "__CHANNEL__:12x" leaves a character unused and is refused; stoll's exceptions for
    // no digits or overflow are swallowed here.
    try {
      std::size_t used = 0;
      auto id = std::stoll(s.substr(kChannelPrefix.size()), &used);
      if (used == s.size() - kChannelPrefix.size()) return id;
    } catch (...) {
    }
    return std::nullopt;
  }
  // Objects and arrays are searched depth first in iteration order, and the first match wins, so a
  // second channel in the same arguments is never used.
  if (args.is_object() || args.is_array())
    for (const auto& v : args)
      if (auto id = find_channel(v)) return id;
  return std::nullopt;
}

}  // namespace

// A failure value that is not a string is sent as its JSON text, so the page always reads "error"
// as a string: {"code":3} goes out as "{\"code\":3}".
std::string answer_text(bool ok, const Json& value) {
  Json a = Json::object();
  a["ok"] = ok;
  if (ok)
    a["value"] = value;
  else
    a["error"] = value.is_string() ? value : Json(json_text(value));
  return json_text(a);
}

// "main" and {"label":"main"} both give "main"; an object whose label is missing or not a string
// gives nullopt.
std::optional<std::string> target_label(const Json& target) {
  if (target.is_string()) return target.get<std::string>();
  if (target.is_object()) {
    auto it = target.find("label");
    if (it != target.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

Router::Router(const config::AppConfig& config, std::string token, Backend& backend)
    : config_(config), token_(std::move(token)), backend_(backend) {}

void Router::handle(const Sender& sender, std::string_view body, std::shared_ptr<Responder> responder) {
  auto parsed = parse_json(body);
  if (!parsed && parsed.error().too_deep) {
    responder->reject("ipc call nests too deeply");
    return;
  }
  if (!parsed && parsed.error().out_of_range) {
    responder->reject("ipc call holds a number out of range");
    return;
  }
  // Any other parse failure becomes a null Json, which fails the object check below and gets the
  // generic refusal.
  Json msg = parsed ? std::move(*parsed) : Json();
  const bool known_window =
      std::ranges::find(config_.capability_windows, sender.label) != config_.capability_windows.end() ||
      std::ranges::any_of(config_.windows, [&](const auto& w) { return w.label == sender.label; });
  // Every one of these checks gives the same answer, so the page cannot tell which of them failed.
  if (!known_window || !sender.main_frame || !is_app_origin(sender.uri) || !msg.is_object() || !msg.contains("token") ||
      !msg["token"].is_string() || msg["token"].get<std::string>() != token_) {
    responder->reject("ipc call refused");
    return;
  }
  if (!msg.contains("cmd") || !msg["cmd"].is_string() || msg["cmd"].get<std::string>().empty()) {
    responder->reject("ipc call without a command name");
    return;
  }
  std::string name = msg["cmd"].get<std::string>();

  Payload payload = Json::object();
  // When both are present, "raw" wins over "payload"; it must be a base64 string. A message with
  // neither carries an empty object.
  if (msg.contains("raw")) {
    auto bytes = msg["raw"].is_string() ? base64_decode(msg["raw"].get<std::string>()) : std::nullopt;
    if (!bytes) {
      responder->reject("ipc call with a broken raw body");
      return;
    }
    payload = RawBody{std::string(bytes->begin(), bytes->end())};
  } else if (msg.contains("payload")) {
    payload = msg["payload"];
  }

  if (name.starts_with("plugin:")) {
    if (!command_allowed(config_, name, sender.label, true)) {
      responder->reject("command " + name + " not allowed");
      return;
    }
    // A raw body never reaches the shell commands: they receive an empty object in its place.
    const Json* args = std::get_if<Json>(&payload);
    shell_command(name, sender.label, args ? *args : Json::object(), responder);
    return;
  }

  CommandCall call{name, std::move(payload), sender.label, responder};
  // The responder travels inside the call; the router rejects only when the host has no command of
  // that name.
  if (!backend_.host_command(std::move(call))) responder->reject("command " + name + " not found");
}

void Router::shell_command(const std::string& name, const std::string& label, const Json& args,
                           const std::shared_ptr<Responder>& responder) {
  // A value that is not a string reads as missing, so {"event":5} is refused like an absent event.
  auto str = [&](const char* key) -> std::optional<std::string> {
    if (!args.is_object()) return std::nullopt;
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto payload_of = [&]() { return args.is_object() && args.contains("payload") ? args["payload"] : Json(); };

  if (name == "plugin:event|emit") {
    auto event = str("event");
    if (!event) return responder->reject("emit: missing event name");
    emit(*event, payload_of());
    return responder->resolve(Json());
  }
  if (name == "plugin:event|emit_to") {
    auto event = str("event");
    auto target = args.is_object() && args.contains("target") ? target_label(args["target"]) : std::nullopt;
    if (!event || !target) return responder->reject("emit_to: missing event name or target");
    emit_to(*target, *event, payload_of());
    return responder->resolve(Json());
  }
  if (name == "plugin:event|listen") {
    auto event = str("event");
    if (!event) return responder->reject("listen: missing event name");
    std::optional<std::string> target;
    // A missing or null target means any window; a target that is present but unreadable is
    // refused rather than widened to any.
    if (args.contains("target") && !args["target"].is_null()) {
      target = target_label(args["target"]);
      if (!target) return responder->reject("listen: invalid target");
    }
    std::uint32_t id;
    {
      std::lock_guard lock(mutex_);
      // Ids start at 1 and are taken under the mutex, so two windows listening at once never share
      // one; the page passes this id back to unlisten.
      id = next_id_++;
      listeners_[id] = Listener{label, *event, target};
    }
    return responder->resolve(id);
  }
  if (name == "plugin:event|unlisten") {
    if (!args.is_object() || !args.contains("eventId")) return responder->reject("unlisten: missing eventId");
    const Json& event_id = args["eventId"];
    if (!event_id.is_number_integer()) return responder->reject("unlisten: eventId is not a whole number");
    // Listener ids are 32-bit: a larger id must not wrap round to one.
    constexpr auto kLargest = std::numeric_limits<std::uint32_t>::max();
    // 4294967295 passes, while 4294967296 and -1 are refused before the narrowing get below.
    const bool in_range = event_id.is_number_unsigned()
                              ? event_id.get<std::uint64_t>() <= kLargest
                              : event_id.get<std::int64_t>() >= 0 && event_id.get<std::int64_t>() <= kLargest;
    if (!in_range) return responder->reject("unlisten: eventId out of range");
    auto id = event_id.get<std::uint32_t>();
    {
      std::lock_guard lock(mutex_);
      auto it = listeners_.find(id);
      // A window removes only its own listeners.
      if (it != listeners_.end() && it->second.label == label) listeners_.erase(it);
    }
    // An unknown id, or another window's id, still resolves with null.
    return responder->resolve(Json());
  }
  if (name == "plugin:opener|open_url") {
    auto url = str("url");
    if (!url) return responder->reject("open_url: missing url");
    if (!opener_allows(config_, *url)) return responder->reject("Not allowed to open url " + *url);
    auto r = backend_.open_url(*url);
    return r ? responder->resolve(Json()) : responder->reject(r.error());
  }
  if (name == "plugin:dialog|open") {
    Json options = args.is_object() && args.contains("options") ? args["options"] : args;
    return backend_.open_dialog(label, options.is_object() ? options : Json::object(), responder);
  }
  if (name == "plugin:process|restart") {
    // The page gets its answer before restart starts the exit path.
    responder->resolve(Json());
    return backend_.restart();
  }
  // Plug-ins are tried before start_dragging, so a plug-in registered under "plugin:window|" would
  // take that command too.
  if (plugin_command(name, label, args, responder)) return;
  if (name == "plugin:window|start_dragging") {
    auto r = backend_.start_dragging(label);
    return r ? responder->resolve(Json()) : responder->reject(r.error());
  }
  responder->reject("command " + name + " is not available in this application");
}

void Router::add_plugin(PluginCommands commands) { plugins_.push_back(std::move(commands)); }

bool Router::plugin_command(const std::string& name, const std::string& label, const Json& args,
                            const std::shared_ptr<Responder>& responder) {
  // The first registered entry that matches wins: "plugin:resources|" takes
  // "plugin:resources|close" with command "close", and an exact name gives command "".
  auto plugin = std::ranges::find_if(plugins_, [&](const PluginCommands& p) {
    return p.name == name || (p.name.ends_with('|') && name.starts_with(p.name));
  });
  if (plugin == plugins_.end()) return false;
  std::string command = name == plugin->name ? std::string() : name.substr(plugin->name.size());
  ChannelSend progress;
  if (auto channel = find_channel(args)) {
    // Captures the label and id by value so the function still works after this call returns,
    // posting {"kind":"channel","id":id,"payload":message} to the calling window.
    progress = [this, label, id = *channel](const Json& message) {
      backend_.dispatch_to(label, Json{{"kind", "channel"}, {"id", id}, {"payload", message}});
    };
  }
  // Everything is captured by value so the work can run on the blocking pool after shell_command
  // has returned; the plug-in's result settles the responder there.
  auto run = [run = plugin->run, command, args, progress, responder] {
    auto r = run(command, args, progress);
    r ? responder->resolve(*r) : responder->reject(r.error());
  };
  if (plugin->blocking)
    backend_.spawn_blocking(std::move(run));
  else
    run();
  return true;
}

std::map<std::string, std::vector<std::uint32_t>> Router::listeners_for(std::string_view event,
                                                                        std::optional<std::string_view> to_label) {
  // A std::map over the ordered listener map gives one entry per window, each with its ids in
  // ascending order.
  std::map<std::string, std::vector<std::uint32_t>> out;
  std::lock_guard lock(mutex_);
  for (const auto& [id, l] : listeners_) {
    if (l.event != event) continue;
    // An event sent to one label reaches the listeners for that label and those for any window,
    // in whichever window they are.
    if (to_label && l.target && *l.target != *to_label) continue;
    out[l.label].push_back(id);
  }
  return out;
}

void Router::deliver(std::string_view event, const Json& payload, std::optional<std::string_view> to_label) {
  // listeners_for returns a copy taken under the lock, so dispatch_to runs with the mutex
  // released.
  for (const auto& [label, ids] : listeners_for(event, to_label))
    backend_.dispatch_to(label, Json{{"kind", "event"}, {"event", event}, {"payload", payload}, {"ids", ids}});
}

void Router::emit(std::string_view event, const Json& payload) { deliver(event, payload, std::nullopt); }

void Router::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  deliver(event, payload, label);
}

void Router::forget_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const auto& kv) { return kv.second.label == label; });
}

}  // namespace murvex::shell::ipc
