/*
 * Opens URLs and reveals files through GIO. launch starts the default handler for a URI after
 * removing this program's own variables from the child's environment, and open_url first turns an
 * absolute path into a file URI. reveal_item_in_dir asks the session bus's FileManager1 service to
 * show the item, and otherwise opens its parent folder.
 */
#include "shell/gtk/gio_opener.hpp"

#include <gio/gio.h>

#include "shell/linux/child_environment.hpp"

namespace murvex::shell::gtk {
namespace {

Result<void> launch(const std::string& uri) {
  GError* err = nullptr;
  GAppLaunchContext* context = g_app_launch_context_new();
  // Unsetting these in the launch context keeps the started handler from inheriting them.
  for (const std::string& name : own_variable_names()) g_app_launch_context_unsetenv(context, name.c_str());
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &err);
  g_object_unref(context);
  if (!launched) {
    // A failure that comes without a GError reads "unknown error".
    std::string text = err ? err->message : "unknown error";
    if (err) g_error_free(err);
    return fail(text);
  }
  return {};
}

std::string file_uri(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  // g_filename_to_uri answers null for a relative path, which becomes the empty string here.
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

}  // namespace

Result<void> GioOpener::open_url(const std::string& url) {
  // A plain path opens as a file address.
  if (!url.empty() && url.front() == '/') return launch(file_uri(url));
  // Anything else, including a relative path, goes to GIO unchanged.
  return launch(url);
}

Result<void> GioOpener::reveal_item_in_dir(const std::filesystem::path& path) {
  std::string uri = file_uri(path);
  if (uri.empty()) return fail("not an absolute path: " + path.string());
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (bus) {
    const gchar* items[] = {uri.c_str(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
    g_object_unref(bus);
    if (reply) {
      g_variant_unref(reply);
      return {};
    }
  }
  // An error from the bus connection or from the call is dropped, and only the fallback's result
  // is returned.
  if (err) g_error_free(err);
  // No file manager service: open the folder instead.
  return launch(file_uri(path.has_parent_path() ? path.parent_path() : path));
}

}  // namespace murvex::shell::gtk
