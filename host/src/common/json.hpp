// JSON values, and the two ways outside text crosses into and out of them.
#pragma once
#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace murvex {
// Key order is visible in answers, payloads and files, so every JSON value keeps insertion order.
using Json = nlohmann::ordered_json;

// How deeply arrays and objects may nest in JSON that comes from outside (the page, a second
// launch, the service, files). Nothing this program reads nests more than a few levels; far deeper
// input would only exhaust the stack of the code that copies, walks or writes the value.
inline constexpr int kMaxJsonDepth = 128;

struct JsonParseError {
  std::size_t byte = 0;       // where the text stopped being JSON (1-based); 0 when it nests too deeply
  bool too_deep = false;      // the text nests deeper than kMaxJsonDepth
  bool out_of_range = false;  // a number ending at `byte` is too large for a double (1e999)
};

// Parses one JSON text, refusing one that nests deeper than kMaxJsonDepth or holds a number too large
// for a double; no text makes it throw. `inner`, when given, sees every parse event as nlohmann's
// parser callback does.
std::expected<Json, JsonParseError> parse_json(std::string_view text, const Json::parser_callback_t& inner = nullptr);

// The compact serialisation. Text that is not valid UTF-8 (paths, arguments, system error texts)
// has each invalid byte replaced by U+FFFD instead of failing.
std::string json_text(const Json& value, int indent = -1);
}  // namespace murvex
