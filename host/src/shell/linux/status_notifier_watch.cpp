#include "shell/linux/status_notifier_watch.hpp"

#include <gio/gio.h>

#include <string>
#include <utility>

namespace murvex::shell {
namespace {

constexpr const char* kName = "org.kde.StatusNotifierWatcher";
constexpr const char* kPath = "/StatusNotifierWatcher";
constexpr const char* kInterface = "org.kde.StatusNotifierWatcher";

}  // namespace

// The watch on the bus: the name, the owner's signals while it has one, and the property read in flight.
struct StatusNotifierWatch::Bus {
  StatusNotifierWatch* self;
  guint name_watch = 0;
  GDBusConnection* connection = nullptr;
  std::string owner;
  guint signals = 0;
  GCancellable* reading = nullptr;

  // Reads IsStatusNotifierHostRegistered, dropping a read still in flight.
  void read_property() {
    cancel_read();
    reading = g_cancellable_new();
    g_dbus_connection_call(connection, owner.c_str(), kPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kInterface, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, reading, on_property, this);
  }

  void cancel_read() {
    if (!reading) return;
    g_cancellable_cancel(reading);
    g_object_unref(reading);
    reading = nullptr;
  }

  // Forgets the owner: no signals, no read.
  void drop_owner() {
    cancel_read();
    if (signals) g_dbus_connection_signal_unsubscribe(connection, signals);
    signals = 0;
    if (connection) g_object_unref(connection);
    connection = nullptr;
    owner.clear();
  }

  static void on_appeared(GDBusConnection* c, const gchar*, const gchar* name_owner, gpointer p) {
    auto* bus = static_cast<Bus*>(p);
    bus->drop_owner();
    bus->connection = G_DBUS_CONNECTION(g_object_ref(c));
    bus->owner = name_owner;
    // Registered and unregistered both read the property again: another host may still be there.
    bus->signals = g_dbus_connection_signal_subscribe(c, name_owner, kInterface, nullptr, kPath, nullptr,
                                                      G_DBUS_SIGNAL_FLAGS_NONE, on_signal, bus, nullptr);
    bus->read_property();
  }

  static void on_vanished(GDBusConnection*, const gchar*, gpointer p) {
    auto* bus = static_cast<Bus*>(p);
    bus->drop_owner();
    bus->self->set(false);
  }

  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member, GVariant*,
                        gpointer p) {
    const std::string signal = member ? member : "";
    if (signal == "StatusNotifierHostRegistered" || signal == "StatusNotifierHostUnregistered")
      static_cast<Bus*>(p)->read_property();
  }

  static void on_property(GObject* source, GAsyncResult* result, gpointer p) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // A cancelled read was replaced or the watch is gone: p is not to be touched.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      return;
    }
    auto* bus = static_cast<Bus*>(p);
    g_object_unref(bus->reading);
    bus->reading = nullptr;
    bool registered = false;
    if (reply) {
      GVariant* value = nullptr;
      g_variant_get(reply, "(v)", &value);
      registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
      g_variant_unref(value);
      g_variant_unref(reply);
    }
    // A watcher that cannot answer shows nothing either.
    if (error) g_error_free(error);
    bus->self->set(registered);
  }
};

StatusNotifierWatch::StatusNotifierWatch(std::function<void(bool)> on_change)
    : on_change_(std::move(on_change)), bus_(new Bus{this}) {
  bus_->name_watch = g_bus_watch_name(G_BUS_TYPE_SESSION, kName, G_BUS_NAME_WATCHER_FLAGS_NONE, Bus::on_appeared,
                                      Bus::on_vanished, bus_, nullptr);
}

StatusNotifierWatch::~StatusNotifierWatch() {
  g_bus_unwatch_name(bus_->name_watch);
  bus_->drop_owner();
  delete bus_;
}

void StatusNotifierWatch::set(bool registered) {
  const bool first = !std::exchange(answered_, true);
  if ((registered_.exchange(registered) != registered || first) && on_change_) on_change_(registered);
}

}  // namespace murvex::shell
