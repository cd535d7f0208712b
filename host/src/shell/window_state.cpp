#include "shell/window_state.hpp"

#include <fstream>
#include <sstream>

#include "common/json.hpp"

namespace murvex::shell {

WindowStates load_window_states(const std::filesystem::path& file) {
  WindowStates out;
  std::ifstream in(file, std::ios::binary);
  if (!in) return out;
  std::stringstream text;
  text << in.rdbuf();
  Json doc = Json::parse(text.str(), nullptr, false);
  if (!doc.is_object()) return out;
  for (const auto& [label, v] : doc.items()) {
    if (!v.is_object()) continue;
    auto num = [&](const char* k) -> std::optional<int> {
      auto it = v.find(k);
      if (it == v.end() || !it->is_number_integer()) return std::nullopt;
      return it->get<int>();
    };
    auto x = num("x"), y = num("y"), w = num("width"), h = num("height");
    if (!x || !y || !w || !h || *w <= 0 || *h <= 0) continue;
    out[label] = WindowGeometry{*x, *y, *w, *h};
  }
  return out;
}

Result<void> save_window_states(const std::filesystem::path& file, const WindowStates& states) {
  Json doc = Json::object();
  for (const auto& [label, g] : states)
    doc[label] = Json{{"x", g.x}, {"y", g.y}, {"width", g.width}, {"height", g.height}};
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  auto tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot write " + tmp.string());
    out << doc.dump(2);
    out.flush();
    if (!out) return fail("cannot write " + tmp.string());
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) return fail("cannot replace " + file.string() + ": " + ec.message());
  return {};
}

}  // namespace murvex::shell
