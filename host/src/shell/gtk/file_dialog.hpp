// The open-file dialog ("plugin:dialog|open") with GtkFileChooserNative.
#pragma once
#include <gtk/gtk.h>

#include <functional>

#include "common/json.hpp"

namespace murvex::shell::gtk {

// Main thread. options: {directory, multiple, filters: [{name, extensions}], title, defaultPath};
// done gets a path, a list of paths (multiple) or null (cancelled).
void open_file_dialog(GtkWindow* parent, const Json& options, std::function<void(Json)> done);

}  // namespace murvex::shell::gtk
