#pragma once
#include "config/app_config.hpp"
#include "config/assets.hpp"
#include "shell/app.hpp"

namespace murvex::app {
// A shell backend's run: builds the shell from the builder, runs its event loop, returns the exit code.
using ShellRun = int (*)(shell::Builder& builder, config::AppConfig config, const config::EmbeddedAssetTable& assets);
// The executable's entry: prepares the process, then runs the application on the backend.
int process_main(ShellRun shell_run);
// Assembles the application on the shell and runs it on the backend; returns the exit code.
int run(ShellRun shell_run);
}  // namespace murvex::app
