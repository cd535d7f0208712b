/*
 * Reads typed command arguments out of a call's JSON payload and turns every mismatch into one
 * error text format. Each typed reader looks its key up through required or optional, checks the
 * JSON type, and returns either the value or a text naming the key, the command and the received
 * value as rendered by describe. A raw byte body fails every reader. A payload that is not an
 * object fails required reads and makes optional reads absent. The error texts are shared with the
 * state lookup in the header, which uses state_error.
 */
#include "app/args.hpp"

#include <fmt/format.h>

namespace murvex::app::args {
namespace {

// Renders the received value for a type error; for example the boolean true gives "boolean
// `true`", while sequences and maps are named only by kind and not by content.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", json_text(v));
    case Json::value_t::string:
      return fmt::format("string {}", json_text(v));
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace

std::string Decoder::invalid(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, call_.name, reason);
}

std::string Decoder::type_error(std::string_view key, const Json& value, std::string_view expected) const {
  return invalid(key, fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

std::string Decoder::state_error(std::string_view arg) const {
  return fmt::format(
      "state not managed for field `{}` on command `{}`. You must call `.manage()` before using this command", arg,
      call_.name);
}

// A key present with the value null still counts as found here, so a typed reader then reports a
// type error for null instead of a missing key.
Result<const Json*> Decoder::required(std::string_view key) const {
  const Json* payload = std::get_if<Json>(&call_.payload);
  if (!payload) return fail(invalid(key, "the command expects JSON arguments, but received a raw byte body"));
  if (payload->is_object()) {
    auto it = payload->find(std::string(key));
    if (it != payload->end()) return &*it;
  }
  return fail(invalid(key, fmt::format("command {} missing required key {}", call_.name, key)));
}

Result<const Json*> Decoder::optional(std::string_view key) const {
  const Json* payload = std::get_if<Json>(&call_.payload);
  if (!payload) return fail(invalid(key, "the command expects JSON arguments, but received a raw byte body"));
  // A payload that is an array, a number or null makes every optional key absent rather than
  // failing.
  if (!payload->is_object()) return nullptr;
  auto it = payload->find(std::string(key));
  // An explicit null is treated like a missing key, so it yields an empty optional.
  if (it == payload->end() || it->is_null()) return nullptr;
  return &*it;
}

Result<std::string> Decoder::text(std::string_view key) const {
  auto v = required(key);
  MURVEX_TRY(v);
  if (!(*v)->is_string()) return fail(type_error(key, **v, "a string"));
  return (*v)->get<std::string>();
}

Result<bool> Decoder::boolean(std::string_view key) const {
  auto v = required(key);
  MURVEX_TRY(v);
  if (!(*v)->is_boolean()) return fail(type_error(key, **v, "a boolean"));
  return (*v)->get<bool>();
}

Result<std::map<std::string, std::string>> Decoder::text_map(std::string_view key) const {
  auto v = required(key);
  MURVEX_TRY(v);
  if (!(*v)->is_object()) return fail(type_error(key, **v, "a map"));
  std::map<std::string, std::string> out;
  for (auto& [k, value] : (*v)->items()) {
    // One non-string entry fails the whole map, and the error names the map's own key, not the
    // entry's key.
    if (!value.is_string()) return fail(type_error(key, value, "a string"));
    out[k] = value.get<std::string>();
  }
  return out;
}

Result<std::optional<bool>> Decoder::optional_boolean(std::string_view key) const {
  auto v = optional(key);
  MURVEX_TRY(v);
  if (!*v) return std::optional<bool>();
  if (!(*v)->is_boolean()) return fail(type_error(key, **v, "a boolean"));
  return std::optional<bool>((*v)->get<bool>());
}

Result<std::optional<std::string>> Decoder::optional_text(std::string_view key) const {
  auto v = optional(key);
  MURVEX_TRY(v);
  if (!*v) return std::optional<std::string>();
  if (!(*v)->is_string()) return fail(type_error(key, **v, "a string"));
  return std::optional<std::string>((*v)->get<std::string>());
}

Result<std::optional<std::uint64_t>> Decoder::optional_u64(std::string_view key) const {
  auto v = optional(key);
  MURVEX_TRY(v);
  if (!*v) return std::optional<std::uint64_t>();
  // Only integers parsed as unsigned pass here: 5 is accepted, while -5 or 1.5 gives a type error
  // expecting u64.
  if (!(*v)->is_number_unsigned()) return fail(type_error(key, **v, "u64"));
  return std::optional<std::uint64_t>((*v)->get<std::uint64_t>());
}

}  // namespace murvex::app::args
