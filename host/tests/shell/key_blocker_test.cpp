/*
 * Checks key_blocked against a flag word whose bits each choose a group of key combinations, and
 * blocks_context_menu and blocked_keys on the same flags; key names are matched with the Control
 * and Shift state.
 */
#include "shell/key_blocker.hpp"

#include <gtest/gtest.h>

namespace murvex::shell {
namespace {

TEST(KeyBlocker, FlagSet0x329) {
  // 0x329 leaves bits 1, 2, 4, 6 and 7 clear, so F7, Control+Shift+I, Shift+Tab, Control+U and
  // Control+O stay unblocked here.
  constexpr unsigned kFlags = 0x329;
  struct Case {
    const char* key;
    bool ctrl, shift, blocked;
  } cases[] = {
      {"r", true, false, true},    {"R", true, true, true},    {"F5", false, false, true},  {"F5", true, false, true},
      {"F5", false, true, true},   {"p", true, false, true},   {"P", true, true, true},     {"f", true, false, true},
      {"F3", false, false, true},  {"g", true, false, true},   {"G", true, true, true},     {"j", true, false, true},
      {"F7", false, false, false}, {"I", true, true, false},   {"Tab", false, true, false}, {"u", true, false, false},
      {"o", true, false, false},   {"r", false, false, false}, {"p", false, false, false},  {"j", true, true, false},
      {"q", true, false, false},  // the window's quit key stays the application's
  };
  for (const auto& c : cases)
    EXPECT_EQ(key_blocked(kFlags, c.key, c.ctrl, c.shift), c.blocked)
        << (c.ctrl ? "Control+" : "") << (c.shift ? "Shift+" : "") << c.key;
  // 0x1ff sets every bit from 0 to 8 yet leaves the context menu allowed, while 0x329 also sets
  // bit 9.
  EXPECT_TRUE(blocks_context_menu(kFlags));
  EXPECT_FALSE(blocks_context_menu(0x1ff));
  // With no bits set, no key is listed.
  EXPECT_TRUE(blocked_keys(0).empty());
}

TEST(KeyBlocker, EachBitStandsForItsKeys) {
  EXPECT_TRUE(key_blocked(1u << 1, "F7", false, false));
  EXPECT_TRUE(key_blocked(1u << 2, "i", true, true));
  EXPECT_TRUE(key_blocked(1u << 4, "Tab", false, true));
  EXPECT_TRUE(key_blocked(1u << 6, "u", true, false));
  EXPECT_TRUE(key_blocked(1u << 7, "o", true, false));
  // A bit blocks only its own keys: Control+U is not blocked by the bit for Control+O.
  EXPECT_FALSE(key_blocked(1u << 7, "u", true, false));
}

}  // namespace
}  // namespace murvex::shell
