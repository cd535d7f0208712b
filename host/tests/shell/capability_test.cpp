/*
 * Tests the command allow-list and the opener's URL scope that build_app_config produces.
 * command_allowed decides from a command name, a window label and whether the calling page is
 * local, and opener_allows decides which addresses may be handed to the opener.
 */
#include "shell/capability.hpp"

#include <gtest/gtest.h>

#include "config/app_config.hpp"

namespace murvex::shell {
namespace {

TEST(Capability, TableWindowsAndLocalPages) {
  const auto config = config::build_app_config();
  // Pins the table's size, so any added or dropped command shows up here.
  EXPECT_EQ(config.allowed_commands.size(), 115u);
  struct Case {
    const char* name;
    const char* window;
    bool local;
    bool allowed;
  } cases[] = {
      {"plugin:event|emit", "console", true, true},
      {"plugin:event|listen", "login", true, true},
      {"plugin:opener|open_url", "login", true, true},
      {"plugin:updater|download_and_install", "console", true, true},
      {"plugin:window|start_dragging", "console", true, true},
      {"plugin:event|emit", "console", false, false},     // a remote page
      {"plugin:event|emit", "settings", true, false},     // another window
      {"plugin:dialog|message", "console", true, false},  // not in the table
      {"plugin:dialog|save", "console", true, false},
      {"plugin:shell|spawn", "console", true, false},  // the child-process runner grants nothing
      {"plugin:log|log", "console", true, false},
      {"plugin:event|Emit", "console", true, false},  // exact names only
  };
  // A command passes only when the table lists that exact name for that window and the page is
  // local; each refused case changes one of those three inputs.
  for (const auto& c : cases)
    EXPECT_EQ(command_allowed(config, c.name, c.window, c.local), c.allowed) << c.name << " in " << c.window;
}

TEST(Capability, OpenerScope) {
  const auto config = config::build_app_config();
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://dash.murvex.com/purchase/plan", true},
      {"http://example.org", true},
      {"HTTPS://example.org/", true},
      {"mailto:support@murvex.com", true},
      {"tel:+861234", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"https:/missing-slash", false},
      {"/usr/bin/xterm", false},
      {"", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n", false},
  };
  // http, https in any case, mailto and tel pass. Other schemes, a scheme without its two slashes,
  // a bare path, the empty string, and a URL holding a space or a newline are refused.
  for (const auto& c : cases) EXPECT_EQ(opener_allows(config, c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace murvex::shell
