// Semantic versions ("MAJOR.MINOR.PATCH", optional "-pre.release" and "+build") and their precedence.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murvex::shell::updater {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
};

// Accepts one leading "v"; build metadata is dropped. nullopt when the text is not a version.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: numbers first, then a pre-release sorts before its release, identifiers compared in order.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace murvex::shell::updater
