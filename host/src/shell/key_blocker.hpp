// The key and context-menu blocker: which key presses of the page lose their default action.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace murvex::shell {

struct BlockedKey {
  std::string key;  // as the key event reports it; letters in lower case
  bool ctrl = false;
  bool shift = false;
};

// The key presses that the flag set blocks (bits 0 to 8).
std::vector<BlockedKey> blocked_keys(unsigned flags);
// Bit 9: the webview's context menu.
bool blocks_context_menu(unsigned flags);
// The same decision that the page script makes for one key event.
bool key_blocked(unsigned flags, std::string_view key, bool ctrl, bool shift);

}  // namespace murvex::shell
