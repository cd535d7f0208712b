// The log dispatcher: one logger per target name, all writing through one shared set of sinks
// (standard output and a file in the application log directory once configured).
#pragma once
#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <memory>
#include <string_view>

#include "shell/log_folders.hpp"

namespace murvex::shell::log {

inline constexpr std::string_view kLib = "murvex_client_v2_lib";
inline constexpr std::string_view kFrpc = "murvex_client_v2_lib::frpc";
inline constexpr std::string_view kSso = "murvex_client_v2_lib::sso";

// The logger for a target; created on first use, at level info.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

// Adds the standard-output target and, when folders are given, the log file in their log folder (the
// folders outlive the logging).
void init(bool to_stdout, LogFolders* folders);
// Tests attach their own sink to read what was logged.
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);
void flush();

}  // namespace murvex::shell::log
