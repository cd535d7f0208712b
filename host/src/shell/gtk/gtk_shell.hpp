// The Linux backend of the webview shell (GTK 3, WebKitGTK 4.1).
#pragma once
#include "config/app_config.hpp"
#include "config/assets.hpp"
#include "shell/app.hpp"

namespace murvex::shell::gtk {

// Initialises the plug-ins in the builder's order, creates the configured windows hidden, runs the
// setup hook and then the GLib main loop on the calling (main) thread. Returns the exit code given
// to the exit request, after the Exit run event has been handled.
int run(Builder& builder, config::AppConfig config, const config::EmbeddedAssetTable& assets);

}  // namespace murvex::shell::gtk
