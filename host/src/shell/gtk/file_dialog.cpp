/*
 * Shows a native GTK file chooser built from JSON options and reports the choice asynchronously.
 * open_file_dialog sets up and shows the dialog, leaving a heap Pending that holds the callback on
 * its response signal. on_response then turns the selection into JSON, calls the callback once,
 * and frees the Pending and the dialog.
 */
#include "shell/gtk/file_dialog.hpp"

#include <string>

namespace murvex::shell::gtk {
namespace {

// multiple decides whether on_response answers a list or a single path.
struct Pending {
  std::function<void(Json)> done;
  bool multiple = false;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  Json result;
  // Any other response, such as cancelling or closing the dialog, leaves result null.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    Json list = Json::array();
    for (GSList* f = files; f; f = f->next) {
      list.push_back(static_cast<const char*>(f->data));
      // The list and its strings belong to the caller, so each string is freed after it has been
      // copied into the JSON.
      g_free(f->data);
    }
    g_slist_free(files);
    // In single mode only the first path is kept, and an accepted dialog with no file still
    // answers null.
    if (pending->multiple)
      result = list;
    else if (!list.empty())
      result = list[0];
  }
  pending->done(std::move(result));
  // The Pending and the dialog's own reference are released only here, so a dialog that never
  // responds keeps both.
  delete pending;
  g_object_unref(dialog);
}

}  // namespace

GtkFileFilter* make_file_filter(const Json& entry) {
  GtkFileFilter* filter = gtk_file_filter_new();
  if (entry.contains("name") && entry["name"].is_string())
    gtk_file_filter_set_name(filter, entry["name"].get<std::string>().c_str());
  if (entry.contains("extensions") && entry["extensions"].is_array())
    for (const auto& e : entry["extensions"]) {
      if (!e.is_string()) continue;
      // "*" stands for every file, also one without a dot in its name.
      const std::string ext = e.get<std::string>();
      // The joined temporary string lives until the end of the full expression, so its c_str stays
      // valid through the call.
      gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
    }
  return filter;
}

void open_file_dialog(GtkWindow* parent, const Json& options, std::function<void(Json)> done) {
  // A key counts only as a JSON boolean true; a missing key or any other type reads as false.
  auto flag = [&](const char* k) { return options.contains(k) && options[k].is_boolean() && options[k].get<bool>(); };
  bool directory = flag("directory");
  std::string title =
      options.contains("title") && options["title"].is_string() ? options["title"].get<std::string>() : "";
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), flag("multiple"));
  if (options.contains("defaultPath") && options["defaultPath"].is_string())
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), options["defaultPath"].get<std::string>().c_str());
  if (options.contains("filters") && options["filters"].is_array()) {
    for (const auto& f : options["filters"]) {
      if (!f.is_object()) continue;
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), make_file_filter(f));
    }
  }
  // The same multiple flag is stored here, so the result's shape matches how the chooser was set
  // up.
  auto* pending = new Pending{std::move(done), flag("multiple")};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace murvex::shell::gtk
