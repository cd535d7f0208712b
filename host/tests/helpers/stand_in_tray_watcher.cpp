// Test helper: a stand-in StatusNotifier watcher on the session bus, as a desktop panel runs one.
// It owns org.kde.StatusNotifierWatcher, takes items' and hosts' registrations, and answers the
// property IsStatusNotifierHostRegistered; it prints "ready" once it owns the name.
//
//   stand_in_tray_watcher [--host]    --host: a host is registered from the start
//
// Lines on standard input change the answer and send the watcher's signal: "host" (a host
// registered) or "no-host" (the last host went). It ends on SIGTERM or SIGINT, or when the bus goes.
#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kPath = "/StatusNotifierWatcher";
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>)";

struct Watcher {
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
  bool host = false;
  GPtrArray* items = g_ptr_array_new_with_free_func(g_free);
};

void on_method(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer p) {
  auto* w = static_cast<Watcher*>(p);
  const gchar* service = nullptr;
  g_variant_get(parameters, "(&s)", &service);
  if (std::strcmp(method, "RegisterStatusNotifierItem") == 0) {
    // An item names its bus name or its object path; either way it lives at its sender.
    std::string item = service[0] == '/' ? std::string(sender) + service : std::string(service);
    g_ptr_array_add(w->items, g_strdup(item.c_str()));
    g_dbus_connection_emit_signal(connection, nullptr, kPath, kInterface, "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", item.c_str()), nullptr);
    std::printf("item %s\n", item.c_str());
    std::fflush(stdout);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                      gpointer p) {
  auto* w = static_cast<Watcher*>(p);
  if (std::strcmp(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(w->host);
  if (std::strcmp(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  return g_variant_new_strv(reinterpret_cast<const gchar* const*>(w->items->pdata), w->items->len);
}

gboolean on_command(gint fd, GIOCondition, gpointer p) {
  auto* w = static_cast<Watcher*>(p);
  static std::string pending;
  char buf[256];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n <= 0) return G_SOURCE_REMOVE;  // no more commands; the watcher stays
  pending.append(buf, static_cast<size_t>(n));
  for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
    const std::string line = pending.substr(0, end);
    if (line != "host" && line != "no-host") continue;
    w->host = line == "host";
    g_dbus_connection_emit_signal(w->connection, nullptr, kPath, kInterface,
                                  w->host ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered", nullptr,
                                  nullptr);
    g_dbus_connection_flush_sync(w->connection, nullptr, nullptr);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  return G_SOURCE_CONTINUE;
}

gboolean on_quit(gpointer p) {
  g_main_loop_quit(static_cast<Watcher*>(p)->loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  Watcher w;
  w.host = argc > 1 && std::strcmp(argv[1], "--host") == 0;
  GError* error = nullptr;
  w.connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!w.connection) {
    std::fprintf(stderr, "session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
  if (!g_dbus_connection_register_object(w.connection, kPath, node->interfaces[0], &vtable, &w, nullptr, &error)) {
    std::fprintf(stderr, "register: %s\n", error->message);
    return 1;
  }
  GVariant* reply =
      g_dbus_connection_call_sync(w.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  guint32 result = 0;
  if (reply) g_variant_get(reply, "(u)", &result);
  if (result != 1) {  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER; flag 4: do not queue
    std::fprintf(stderr, "the watcher's name is taken\n");
    return 1;
  }
  g_variant_unref(reply);
  std::printf("ready\n");
  std::fflush(stdout);

  w.loop = g_main_loop_new(nullptr, FALSE);
  g_unix_fd_add(0, G_IO_IN, on_command, &w);
  g_unix_signal_add(SIGTERM, on_quit, &w);
  g_unix_signal_add(SIGINT, on_quit, &w);
  g_main_loop_run(w.loop);
  return 0;
}
