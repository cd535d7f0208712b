// Runs a short-lived program through the child-process runner and collects its standard output.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugins.hpp"

namespace murvex::frpc {

struct Captured {
  std::string out;  // standard output, lines joined with line feeds: its first 64 KiB
  std::optional<int> exit_code;
  bool timed_out = false;
};

// nullopt when the program cannot be started. A program still running after `limit` is killed
// and reported with timed_out set.
std::optional<Captured> run_capture(shell::ProcessRunner& runner, const std::filesystem::path& program,
                                    const std::vector<std::string>& args, std::chrono::milliseconds limit);

}  // namespace murvex::frpc
