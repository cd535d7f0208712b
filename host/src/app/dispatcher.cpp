/*
 * Maps each command name from the page to a body that decodes its arguments and calls the function
 * that does the work, and decides which thread runs that body. invoke_handler_dispatch finds the
 * name in index, a hash map built once over the static table. An AtOnce command runs on the
 * calling thread; any other command is moved into a task on the runtime's blocking pool or on its
 * account lane. Either way, run_command builds a Decoder over the call, and answer hands the
 * body's Result to the call's responder. Names that are not in the table return false and are not
 * answered here.
 */
#include "app/dispatcher.hpp"

#include <functional>
#include <unordered_map>

#include "app/app_commands.hpp"
#include "app/args.hpp"
#include "app/logout.hpp"
#include "auth/commands.hpp"
#include "frpc/autostart_list.hpp"
#include "frpc/config_sync.hpp"
#include "frpc/executable_checks.hpp"
#include "frpc/log_commands.hpp"
#include "frpc/node_ping.hpp"
#include "frpc/registry_commands.hpp"
#include "shell/runtime.hpp"
#include "sso/commands.hpp"

namespace murvex::app {
namespace {

using args::Decoder;
using Body = std::function<Result<Json>(shell::App&, const Decoder&)>;

// AtOnce: within the call. Task: on the async runtime's blocking pool, answering when it ends. Every
// task waits on something slow (an HTTP request, a child process); on the blocking pool they never
// hold up the runtime's workers, which keep the timers (back-off reconnections) on time. Account: on
// the runtime's account lane, which requests to the service never fill: the account's own work
// waits for the keyring only, never behind requests that stall.
enum class Runs { AtOnce, Task, Account };

// One row of the table. The body does both the argument decoding and the command itself, so a
// decoding error is answered like any other failure.
struct Command {
  Runs runs;
  Body body;
};

// Serialises a list of texts as a JSON array, or passes a failure through.
Result<Json> respond_string_list(Result<std::vector<std::string>> list) {
  // A failed listing passes its error through unchanged; otherwise the texts become a JSON array
  // such as ["a","b"].
  MURVEX_TRY(list);
  return Json(*list);
}

// clang-format off: one command to a row, its arguments under it.
const std::vector<std::pair<std::string_view, Command>>& table() {
  // Built once on first use and never changed afterwards, so the Command pointers that index
  // stores into its rows stay valid.
  static const std::vector<std::pair<std::string_view, Command>> commands = {
      {"greet", {Runs::AtOnce, [](shell::App&, const Decoder& d) -> Result<Json> {
         // Arguments are decoded in the order listed, so the first one missing or of the wrong
         // type decides the error text, and the command function is not called.
         MURVEX_TRY_VALUE(name, d.text("name"));
         return greet(name);
       }}},
      {"app_platform", {Runs::AtOnce, [](shell::App&, const Decoder&) { return app_platform(); }}},
      {"app_version", {Runs::AtOnce, [](shell::App& app, const Decoder&) { return app_version(app); }}},
      {"switch_window", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(target, d.text("target"));
         // The argument name only labels the state_error text returned when LastActive was never
         // registered with manage.
         MURVEX_TRY_VALUE(last, d.state<LastActive>("last_active"));
         return switch_window_command(app, target, *last);
       }}},
      {"set_window_theme", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(mode, d.text("mode"));
         return set_window_theme(app, mode);
       }}},
      {"app_prefs_get", {Runs::AtOnce, [](shell::App&, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(prefs, d.state<AppPrefsState>("state"));
         return app_prefs_get(*prefs);
       }}},
      {"app_prefs_set", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(prefs, d.state<AppPrefsState>("state"));
         // Both fields are optional: an absent or null key leaves that preference as it was.
         MURVEX_TRY_VALUE(hide, d.optional_boolean("hideOnStart"));
         MURVEX_TRY_VALUE(close, d.optional_text("closeAction"));
         return app_prefs_set(app, *prefs, hide, close);
       }}},
      {"app_autostart_get", {Runs::AtOnce, [](shell::App& app, const Decoder&) { return app_autostart_get(app); }}},
      {"app_autostart_set", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(on, d.boolean("on"));
         return app_autostart_set(app, on);
       }}},
      {"clear_app_logs", {Runs::AtOnce, [](shell::App& app, const Decoder&) { return clear_app_logs(app); }}},
      {"open_log_dir", {Runs::AtOnce, [](shell::App& app, const Decoder&) { return open_log_dir(app); }}},
      {"log_usage", {Runs::AtOnce, [](shell::App& app, const Decoder&) { return log_usage(app); }}},
      {"api_request", {Runs::Task, [](shell::App& app, const Decoder& d) -> Result<Json> {
         // headers must be an object whose values are all strings, and timeoutMs must be a
         // non-negative integer when given; both are checked before the session state is fetched.
         MURVEX_TRY_VALUE(url, d.text("url"));
         MURVEX_TRY_VALUE(method, d.text("method"));
         MURVEX_TRY_VALUE(headers, d.text_map("headers"));
         MURVEX_TRY_VALUE(body, d.optional_text("body"));
         MURVEX_TRY_VALUE(timeout, d.optional_u64("timeoutMs"));
         MURVEX_TRY_VALUE(session, d.state<auth::Session>("session"));
         return auth::api_request(app, *session, {url, method, headers, body, timeout});
       }}},
      {"has_session", {Runs::AtOnce, [](shell::App&, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(session, d.state<auth::Session>("session"));
         return auth::has_session(*session);
       }}},
      // Off the main thread: the window must not wait for the keyring.
      {"logout", {Runs::Account, [](shell::App& app, const Decoder& d) -> Result<Json> {
         // The account lane keeps this wait off both the calling thread and the blocking pool that
         // HTTP tasks fill.
         MURVEX_TRY_VALUE(session, d.state<auth::Session>("session"));
         return logout(app, *session);
       }}},
      {"sso_begin", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(dashboard, d.text("dashboardUrl"));
         MURVEX_TRY_VALUE(api, d.text("apiUrl"));
         MURVEX_TRY_VALUE(state, d.state<sso::SsoState>("state"));
         return sso::sso_begin(app, *state, dashboard, api);
       }}},
      {"sso_cancel", {Runs::AtOnce, [](shell::App&, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(state, d.state<sso::SsoState>("state"));
         return sso::sso_cancel(*state);
       }}},
      {"sso_reopen", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(state, d.state<sso::SsoState>("state"));
         return sso::sso_reopen(app, *state);
       }}},
      {"node_ping", {Runs::Task, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(host, d.text("host"));
         return frpc::node_ping(app, host);
       }}},
      {"frpc_sync", {Runs::Task, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         MURVEX_TRY_VALUE(base, d.text("baseUrl"));
         MURVEX_TRY_VALUE(session, d.state<auth::Session>("session"));
         return frpc::frpc_sync(app, *session, id, base);
       }}},
      {"frpc_apply_config", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         MURVEX_TRY_VALUE(toml, d.text("toml"));
         return frpc::frpc_apply_config(app, id, toml);
       }}},
      {"frpc_version", {Runs::Task, [](shell::App& app, const Decoder&) { return frpc::frpc_version(app); }}},
      {"frpc_available", {Runs::AtOnce, [](shell::App& app, const Decoder&) { return frpc::frpc_available(app); }}},
      {"frpc_start", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         return frpc::frpc_start(app, id);
       }}},
      {"frpc_stop", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         return frpc::frpc_stop(app, id);
       }}},
      {"frpc_status", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         return frpc::frpc_status(app, id);
       }}},
      {"frpc_started_at", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         return frpc::frpc_started_at(app, id);
       }}},
      {"frpc_status_all", {Runs::AtOnce, [](shell::App& app, const Decoder&) { return frpc::frpc_status_all(app); }}},
      {"frpc_started_at_all", {Runs::AtOnce, [](shell::App& app, const Decoder&) { return frpc::frpc_started_at_all(app); }}},
      {"frpc_launch_faults_all", {Runs::AtOnce, [](shell::App& app, const Decoder&) {
         // The registry's list of texts is turned into a JSON array here, because the command
         // itself does not return JSON.
         return respond_string_list(frpc::frpc_launch_faults_all(app));
       }}},
      {"frpc_proxies", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         return frpc::frpc_proxies(app, id);
       }}},
      {"frpc_log_tail", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         // An absent or null limit reaches frpc_log_tail as an empty optional, so that function
         // picks its own default.
         MURVEX_TRY_VALUE(limit, d.optional_u64("limit"));
         return frpc::frpc_log_tail(app, id, limit);
       }}},
      {"frpc_log_size", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         return frpc::frpc_log_size(app, id);
       }}},
      {"frpc_log_clear", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         return frpc::frpc_log_clear(app, id);
       }}},
      {"frpc_log_reveal", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         return frpc::frpc_log_reveal(app, id);
       }}},
      {"clear_logs", {Runs::AtOnce, [](shell::App& app, const Decoder&) { return frpc::clear_logs(app); }}},
      {"open_tunnels_log_dir", {Runs::AtOnce, [](shell::App& app, const Decoder&) { return frpc::open_tunnels_log_dir(app); }}},
      {"frpc_autostart_list", {Runs::AtOnce, [](shell::App& app, const Decoder&) {
         return respond_string_list(frpc::frpc_autostart_list(app));
       }}},
      {"frpc_set_autostart", {Runs::AtOnce, [](shell::App& app, const Decoder& d) -> Result<Json> {
         MURVEX_TRY_VALUE(id, d.text("tunnelId"));
         MURVEX_TRY_VALUE(on, d.boolean("on"));
         return frpc::frpc_set_autostart(app, id, on);
       }}},
  };
  return commands;
}
// clang-format on

const std::unordered_map<std::string_view, const Command*>& index() {
  // emplace does not replace an existing key, so if a name appeared twice in the table, the first
  // row would win.
  static const auto map = [] {
    std::unordered_map<std::string_view, const Command*> m;
    for (const auto& [name, command] : table()) m.emplace(name, &command);
    return m;
  }();
  return map;
}

void answer(const shell::CommandCall& call, Result<Json> outcome) {
  // A success resolves the call with the JSON value; a failure rejects it with the error text.
  if (outcome)
    call.responder->resolve(std::move(*outcome));
  else
    call.responder->reject(std::move(outcome.error()));
}

void run_command(shell::App& app, const Command& command, const shell::CommandCall& call) {
  // The Decoder holds references to app and call, so it lives only as long as the body runs.
  Decoder decoder(app, call);
  answer(call, command.body(app, decoder));
}

}  // namespace

const std::vector<std::string_view>& command_names() {
  // Same order as table, built once on first use.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const auto& [name, _] : table()) v.push_back(name);
    return v;
  }();
  return names;
}

bool invoke_handler_dispatch(shell::App& app, shell::CommandCall call) {
  // The match is on the exact, case-sensitive name.
  auto it = index().find(call.name);
  if (it == index().end()) return false;
  const Command& command = *it->second;
  // An AtOnce body runs on the calling thread and answers before this function returns.
  if (command.runs == Runs::AtOnce) {
    run_command(app, command, call);
    return true;
  }
  // Decoding happens inside the task too, so even a bad argument is answered only after it ran.
  auto task = [&app, &command, call = std::move(call)] { run_command(app, command, call); };
  // Any kind other than AtOnce and Account, which here is Task, goes to the blocking pool.
  if (command.runs == Runs::Account)
    app.runtime().spawn_account(std::move(task));
  else
    app.runtime().spawn_blocking(std::move(task));
  // Returns true as soon as the task is queued; the answer arrives later through the responder.
  return true;
}

}  // namespace murvex::app
