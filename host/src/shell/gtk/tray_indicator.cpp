/*
 * Builds a system-tray indicator through a dynamically loaded appindicator library. build checks
 * the icon pixels and encodes them as a PNG written into icon_dir, builds a GtkMenu whose items
 * report their id to the spec's on_menu_event, and then creates and activates the indicator with
 * that icon and menu. The TrayIndicator owns the settings, the indicator and the menu, and the
 * destructor releases the indicator and destroys the menu.
 */
#include "shell/gtk/tray_indicator.hpp"

#include <gtk/gtk.h>

#include "common/atomic_file.hpp"
#include "shell/gtk/appindicator_library.hpp"

namespace murvex::shell::gtk {
namespace {

// Per-item closure data. handler points into the owning TrayIndicator's settings_, so it stays
// valid as long as the tray and its menu exist.
struct ItemData {
  TrayIndicator* tray;
  std::string id;
  std::function<void(std::string_view)>* handler;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  auto* d = static_cast<ItemData*>(data);
  // An empty on_menu_event makes every activation a no-op.
  if (*d->handler) (*d->handler)(d->id);
}

// Runs when the activate handler is disconnected, which frees each item's data together with its
// menu item.
void free_item_data(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

}  // namespace

Result<std::unique_ptr<TrayIndicator>> TrayIndicator::build(TrayIconSettings spec,
                                                            const std::filesystem::path& icon_dir) {
  std::unique_ptr<TrayIndicator> tray(new TrayIndicator());
  tray->settings_ = std::move(spec);
  const TrayIconSettings& s = tray->settings_;
  auto loaded = appindicator::load();
  if (!loaded) return fail("tray: " + loaded.error());
  const appindicator::Library& lib = **loaded;
  // Requires exactly four bytes per pixel; for example, a 16x16 icon needs 1024 bytes, and any
  // other length fails before anything is written.
  if (s.icon_width <= 0 || s.icon_height <= 0 ||
      s.icon_rgba.size() != static_cast<std::size_t>(s.icon_width) * s.icon_height * 4)
    return fail("tray icon: the pixel data does not match its size");

  const std::string icon_name = s.id.empty() ? "tray-icon" : s.id;
  // The pixbuf borrows icon_rgba without copying or freeing it, which works because settings_
  // outlives the pixbuf, released just below.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(s.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, s.icon_width,
                                               s.icon_height, s.icon_width * 4, nullptr, nullptr);
  GError* err = nullptr;
  gchar* png = nullptr;
  gsize png_size = 0;
  // The least compression: the file lives in the runtime directory, and the default level spends
  // tens of milliseconds of the start-up on a few kilobytes.
  bool encoded = pixbuf && gdk_pixbuf_save_to_buffer(pixbuf, &png, &png_size, "png", &err, "compression", "1", nullptr);
  if (pixbuf) g_object_unref(pixbuf);
  if (!encoded) {
    std::string text = err ? err->message : "cannot encode the icon";
    if (err) g_error_free(err);
    return fail("tray icon: " + text);
  }
  // A fresh file renamed into place: whatever stood at the name (a link included) is replaced, never written through.
  auto written = write_file_atomically(icon_dir / (icon_name + ".png"), std::string_view(png, png_size), 0600);
  g_free(png);
  if (!written) return fail("tray icon: " + written.error());

  GtkWidget* menu = gtk_menu_new();
  for (const auto& entry : s.menu) {
    GtkWidget* item;
    if (entry.separator) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(entry.text.c_str());
      gtk_widget_set_sensitive(item, entry.enabled);
      auto* data = new ItemData{tray.get(), entry.id,
                                const_cast<std::function<void(std::string_view)>*>(&tray->settings_.on_menu_event)};
      g_signal_connect_data(item, "activate", G_CALLBACK(on_item_activate), data, free_item_data, GConnectFlags(0));
    }
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  // Takes ownership of the floating menu, balanced by the unref after the destroy in the
  // destructor.
  g_object_ref_sink(menu);

  AppIndicator* ind = lib.indicator_new(s.id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  // Points the indicator at icon_dir, so the icon name resolves to the PNG written above.
  lib.set_icon_theme_path(ind, icon_dir.c_str());
  lib.set_icon_full(ind, icon_name.c_str(), s.tooltip.c_str());
  lib.set_title(ind, s.tooltip.c_str());
  lib.set_menu(ind, GTK_MENU(menu));
  lib.set_status(ind, APP_INDICATOR_STATUS_ACTIVE);
  tray->indicator_ = ind;
  tray->menu_ = menu;
  return tray;
}

TrayIndicator::~TrayIndicator() {
  if (indicator_) g_object_unref(indicator_);
  if (menu_) {
    gtk_widget_destroy(static_cast<GtkWidget*>(menu_));
    g_object_unref(static_cast<GtkWidget*>(menu_));
  }
}

}  // namespace murvex::shell::gtk
