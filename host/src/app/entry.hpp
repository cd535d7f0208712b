#pragma once

namespace murvex::app {
// The executable's entry: prepares the process, then runs the application.
int process_main();
// Assembles the application on the shell and runs it; returns the exit code.
int run();
}  // namespace murvex::app
