/*
 * Turns a flag set into the key presses whose default action is blocked: each bit from 0 to 8 adds
 * one fixed group from the table, and bit 9 stands for the context menu. blocked_keys builds the
 * list sent to the page, and key_blocked tests one event against that same list.
 */
#include "shell/key_blocker.hpp"

#include <cctype>

namespace murvex::shell {
namespace {

struct Row {
  unsigned bit;
  std::vector<BlockedKey> keys;
};

const std::vector<Row>& table() {
  static const std::vector<Row> rows = {
      {0, {{"F3", false, false}, {"f", true, false}, {"g", true, false}, {"g", true, true}}},
      {1, {{"F7", false, false}}},
      {2, {{"i", true, true}}},
      {3, {{"j", true, false}}},
      {4, {{"Tab", false, true}}},
      {5, {{"F5", false, false}, {"F5", true, false}, {"F5", false, true}, {"r", true, false}, {"r", true, true}}},
      {6, {{"u", true, false}}},
      {7, {{"o", true, false}}},
      {8, {{"p", true, false}, {"p", true, true}}},
  };
  return rows;
}

}  // namespace

std::vector<BlockedKey> blocked_keys(unsigned flags) {
  std::vector<BlockedKey> out;
  // Rows are checked in table order, so with bits 0 and 5 set the F3 and find keys come before the
  // reload keys.
  for (const auto& row : table())
    if (flags & (1u << row.bit)) out.insert(out.end(), row.keys.begin(), row.keys.end());
  return out;
}

bool blocks_context_menu(unsigned flags) { return flags & (1u << 9); }

bool key_blocked(unsigned flags, std::string_view key, bool ctrl, bool shift) {
  std::string k(key);
  // Only single-character keys are lowered, so "F" with ctrl matches the "f" row; named keys such
  // as "F5" or "Tab" must match exactly.
  if (k.size() == 1) k[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(k[0])));
  for (const auto& b : blocked_keys(flags))
    if (b.key == k && b.ctrl == ctrl && b.shift == shift) return true;
  return false;
}

}  // namespace murvex::shell
