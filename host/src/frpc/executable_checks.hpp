// frpc executable checks: whether it is installed, and its version.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

inline constexpr const char* kExpectedFrpcVersion = "0.71.0";
inline constexpr std::chrono::seconds kVersionTimeLimit{10};

// A regular file (links followed) with at least one execute bit.
bool frpc_is_available(const std::filesystem::path& path);
// The version text of `frpc -v` output: trimmed, every leading "v" removed, 1 to 32 bytes.
std::optional<std::string> parse_version_output(std::string_view out);

// Commands. frpc_version runs on the blocking pool.
Result<Json> frpc_available(shell::App& app);
Result<Json> frpc_version(shell::App& app);

}  // namespace murvex::frpc
