// The updater plug-in behind the page's "plugin:updater|…" and "plugin:resources|close" commands.
// The page cannot pass an address, headers or a key: everything comes from the configuration.
#pragma once
#include <functional>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"
#include "config/app_config.hpp"
#include "shell/ipc.hpp"

namespace murvex::shell::updater {

// Sends one message on the channel that the page passed with the call (progress events).
using ChannelSend = std::function<void(const Json& message)>;

// cmd is the part after "plugin:updater|" ("check", "download", "install", "download_and_install").
// args is the call's JSON payload; progress is empty when the call carried no channel.
// check: null or {version, currentVersion, date, body, rid}; the others take {rid} and answer null.
// Blocks on the network and the disk: call it off the main thread.
Result<Json> handle(const config::AppConfig& config, std::string_view cmd, const Json& args, ChannelSend progress);

// "plugin:resources|close": releases a resource id handed out by an earlier call.
Result<Json> close_resource(const Json& args);

// Makes the router answer both through this plug-in; the configuration outlives the router.
void register_commands(ipc::Router& router, const config::AppConfig& config);

}  // namespace murvex::shell::updater
