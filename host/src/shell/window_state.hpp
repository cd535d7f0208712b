// Saved window sizes and positions (".window-state.json" in the application data directory).
// Only size and position are kept: a window never comes back maximised.
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "common/result.hpp"

namespace murvex::shell {

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowGeometry&) const = default;
};
using WindowStates = std::map<std::string, WindowGeometry>;

// Missing or unreadable file, or entries with a non-positive size: those windows have no saved state.
WindowStates load_window_states(const std::filesystem::path& file);
// Written through a temporary file and renamed.
Result<void> save_window_states(const std::filesystem::path& file, const WindowStates& states);

}  // namespace murvex::shell
