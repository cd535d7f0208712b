/*
 * Runs the application through run, which ends at once returning 0.
 */
#include "lib/entry.hpp"

namespace murvex::app {
int process_main() { return run(); }
int run() { return 0; }
}  // namespace murvex::app
