// The application core's managed states, registered on a fake application as the entry registers them.
#pragma once
#include "app/states.hpp"
#include "auth/session.hpp"
#include "support/fake_app.hpp"

namespace murvex::testing {

inline void manage_app_states(FakeApp& app) {
  app.states.manage<app::LastActive>();
  app.states.manage<app::WebviewSuspend>();
  app.states.manage<app::AppPrefsState>();
  app.states.manage<app::WindowThemeState>();
  app.states.manage<auth::Session>();
}

}  // namespace murvex::testing
