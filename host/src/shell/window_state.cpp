/*
 * Reads and writes the per-window geometry file, a JSON object keyed by window label whose values
 * are {x, y, width, height}. Loading drops a bad entry rather than failing, and an unreadable or
 * non-object file gives an empty map. Saving writes the same shape, indented by two.
 */
#include "shell/window_state.hpp"

#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "common/atomic_file.hpp"
#include "common/json.hpp"
#include "common/private_directory.hpp"

namespace murvex::shell {

WindowStates load_window_states(const std::filesystem::path& file) {
  WindowStates out;
  std::ifstream in(file, std::ios::binary);
  if (!in) return out;
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = parse_json(text.str());
  // A file that is not JSON, or not an object, is ignored as a whole rather than entry by entry.
  if (!parsed || !parsed->is_object()) return out;
  const Json& doc = *parsed;
  for (const auto& [label, v] : doc.items()) {
    if (!v.is_object()) continue;
    auto num = [&](const char* k) -> std::optional<int> {
      auto it = v.find(k);
      if (it == v.end() || !it->is_number_integer()) return std::nullopt;
      // A number beyond int is refused, never cut down to some other position or size.
      if (it->is_number_unsigned()) {
        // For example, 3000000000 is above INT_MAX, so the whole entry is skipped.
        auto u = it->get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(INT_MAX) ? std::optional<int>(static_cast<int>(u)) : std::nullopt;
      }
      auto i = it->get<std::int64_t>();
      return i >= INT_MIN && i <= INT_MAX ? std::optional<int>(static_cast<int>(i)) : std::nullopt;
    };
    auto x = num("x"), y = num("y"), w = num("width"), h = num("height");
    // Negative positions pass; only width and height must be positive.
    if (!x || !y || !w || !h || *w <= 0 || *h <= 0) continue;
    out[label] = WindowGeometry{*x, *y, *w, *h};
  }
  return out;
}

Result<void> save_window_states(const std::filesystem::path& file, const WindowStates& states) {
  Json doc = Json::object();
  for (const auto& [label, g] : states)
    doc[label] = Json{{"x", g.x}, {"y", g.y}, {"width", g.width}, {"height", g.height}};
  // The data folder again when it was removed: 0700 whatever the file-creation mask.
  (void)create_private_directory(file.parent_path());
  if (auto written = write_file_atomically(file, json_text(doc, 2)); !written)
    return fail("cannot write " + file.string() + ": " + written.error());
  return {};
}

}  // namespace murvex::shell
