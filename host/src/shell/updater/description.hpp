// The update description served at "/update/latest.json":
// {"version", "notes", "pub_date", "platforms": {"<platform>": {"signature", "url"}}}.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace murvex::shell::updater {

inline constexpr std::string_view kPlatform = "linux-x86_64";

struct UpdateOffer {
  std::string version;
  std::optional<std::string> notes;     // absent when empty
  std::optional<std::string> pub_date;  // as the description gives it
  std::string url;                      // https only
  std::string signature;                // the minisign signature file text
};

// nullopt: no update for this platform, or its version is not newer than current_version.
// Fails on a description that cannot be read, a version that is not semantic, a signature that is
// not base64 and an address that is not https.
Result<std::optional<UpdateOffer>> parse_description(std::string_view body, std::string_view platform,
                                                     std::string_view current_version);

}  // namespace murvex::shell::updater
