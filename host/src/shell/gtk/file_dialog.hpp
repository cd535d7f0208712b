// The open-file dialog ("plugin:dialog|open") with GtkFileChooserNative.
#pragma once
#include <gtk/gtk.h>

#include <functional>

#include "common/json.hpp"

namespace murvex::shell::gtk {

// One filter of the dialog's options, {name, extensions}: a pattern "*.<ext>" per extension, and
// "*" (every file, with or without a dot) for the extension "*". The filter is floating.
GtkFileFilter* make_file_filter(const Json& entry);

// Main thread. options: {directory, multiple, filters: [{name, extensions}], title, defaultPath};
// done gets a path, a list of paths (multiple) or null (cancelled).
void open_file_dialog(GtkWindow* parent, const Json& options, std::function<void(Json)> done);

}  // namespace murvex::shell::gtk
