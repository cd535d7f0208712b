// The request line of a visit to the sign-in's loopback listener, as the listener reads it.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace murvex::sso {

struct CallbackRequest {
  enum class Kind {
    Malformed,  // not valid UTF-8, no target, or a target that is no URL path
    Other,      // any path but "/callback" (the listener's start path among them)
    Callback,
  };
  Kind kind = Kind::Malformed;
  std::string path;  // the target's path as the URL rules write it; empty when Malformed
  // "code", "state" and "error" of the callback's query, percent-decoded; the last value wins.
  std::map<std::string, std::string> params;
};

CallbackRequest parse_callback_request(std::string_view line);

}  // namespace murvex::sso
