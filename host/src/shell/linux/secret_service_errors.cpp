#include "shell/linux/secret_service_errors.hpp"

#include <gio/gio.h>

namespace murvex::shell {

bool secret_service_unavailable(const GError* e) {
  // Reaching the bus failed (no socket, nothing listening, no way to start one).
  if (e->domain == G_SPAWN_ERROR) return true;
  // A call that timed out met a service that is there but did not answer: the item may well be
  // stored, and a deletion that reported none would let a sign-out pass with the key kept.
  if (e->domain == G_IO_ERROR)
    return e->code != G_IO_ERROR_CANCELLED && e->code != G_IO_ERROR_PERMISSION_DENIED &&
           e->code != G_IO_ERROR_INVALID_DATA && e->code != G_IO_ERROR_TIMED_OUT;
  if (e->domain != G_DBUS_ERROR) return false;
  switch (e->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_FILE_NOT_FOUND:
    case G_DBUS_ERROR_DISCONNECTED:
      return true;
    default:
      return false;
  }
}

}  // namespace murvex::shell
