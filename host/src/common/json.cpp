#include "common/json.hpp"

namespace murvex {

std::expected<Json, JsonParseError> parse_json(std::string_view text, const Json::parser_callback_t& inner) {
  bool too_deep = false;
  auto callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth) {
      // The deep value is skipped without being built; the whole text is refused below.
      too_deep = true;
      return false;
    }
    return inner ? inner(depth, event, parsed) : true;
  };
  try {
    Json value = Json::parse(text, callback);
    if (too_deep) return std::unexpected(JsonParseError{0, true});
    return value;
  } catch (const Json::parse_error& e) {
    return std::unexpected(JsonParseError{e.byte, false});
  }
}

std::string json_text(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace murvex
