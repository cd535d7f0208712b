// What the rest of the application does once a browser sign-in has stored the key. The core
// registers it as a managed state; without one the sign-in only reports through the log and events.
#pragma once
#include <functional>

#include "shell/app.hpp"

namespace murvex::sso {

struct SignedInHook {
  std::function<void(shell::App&)> run;
};

}  // namespace murvex::sso
