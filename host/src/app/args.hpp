// Decoding of command arguments from the call's payload, by the payload's lower camel case keys.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::app::args {

class Decoder {
 public:
  Decoder(shell::App& app, const shell::CommandCall& call) : app_(app), call_(call) {}

  Result<std::string> text(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::map<std::string, std::string>> text_map(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<std::optional<std::uint64_t>> optional_u64(std::string_view key) const;

  // The registered state of type T; `arg` names the argument in the error text.
  template <class T>
  Result<T*> state(std::string_view arg) const {
    if (T* s = app_.state().try_get<T>()) return s;
    return fail(state_error(arg));
  }

 private:
  Result<const Json*> required(std::string_view key) const;
  Result<const Json*> optional(std::string_view key) const;
  std::string invalid(std::string_view key, std::string_view reason) const;
  std::string type_error(std::string_view key, const Json& value, std::string_view expected) const;
  std::string state_error(std::string_view arg) const;

  shell::App& app_;
  const shell::CommandCall& call_;
};

}  // namespace murvex::app::args
