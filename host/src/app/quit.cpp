/*
 * Logs the reason, then ends the application's event loop with status 0.
 */
#include "app/quit.hpp"

#include "shell/log.hpp"

namespace murvex::app {

void quit_app(shell::App& app, std::string_view why) {
  shell::log::logger(shell::log::kLib)->info("{}", why);
  app.exit(0);
}

}  // namespace murvex::app
