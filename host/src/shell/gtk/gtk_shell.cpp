#include "shell/gtk/gtk_shell.hpp"

namespace murvex::shell::gtk {

int run(Builder&, config::AppConfig, const config::EmbeddedAssetTable&) { return 0; }

}  // namespace murvex::shell::gtk
