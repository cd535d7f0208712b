// The log dispatcher: one logger per target name, all writing through one shared set of sinks
// (standard output and a file in the application log directory once configured).
#pragma once
#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace murvex::shell::log {

inline constexpr std::string_view kLib = "murvex_client_v2_lib";
inline constexpr std::string_view kFrpc = "murvex_client_v2_lib::frpc";
inline constexpr std::string_view kSso = "murvex_client_v2_lib::sso";

// The logger for a target; created on first use, at level info.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

// Adds the standard-output target and, when a directory is given, the log file in it.
void init(bool to_stdout, const std::optional<std::filesystem::path>& log_dir);
// Tests attach their own sink to read what was logged.
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);
void flush();

}  // namespace murvex::shell::log
