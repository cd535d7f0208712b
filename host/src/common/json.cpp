#include "common/json.hpp"

namespace murvex {
namespace {

// Reads a text through without building anything, only to learn where it stops being readable: the
// parser reports a number too large for a double without the position it reached.
class ErrorPosition : public nlohmann::json_sax<Json> {
 public:
  std::size_t byte = 0;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    byte = position;
    return false;
  }
};

}  // namespace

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
  } catch (const Json::out_of_range&) {
    // The one error of the text's kind that is not a syntax error: a number too large for a double.
    if (too_deep) return std::unexpected(JsonParseError{0, true});
    ErrorPosition position;
    (void)Json::sax_parse(text, &position);
    return std::unexpected(JsonParseError{position.byte, false, true});
  }
}

std::string json_text(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace murvex
