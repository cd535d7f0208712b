// How the Secret Service store tells an absent service from a failing one.
#pragma once
#include <glib.h>

namespace murvex::shell {

// True when the error says that there is no session bus or no Secret Service on it, so that no item
// can be stored there: reads and deletions then find nothing. Any other error is a failure.
bool secret_service_unavailable(const GError* error);

}  // namespace murvex::shell
