/*
 * Checks parse_semver and compare together. Each table row parses two strings and compares them
 * both ways, so an expected ordering must also reverse when the operands swap. A second test feeds
 * strings that must not parse at all.
 */
#include "shell/updater/version.hpp"

#include <gtest/gtest.h>

namespace murvex::shell::updater {
namespace {

// Maps an ordering to -1, 0 or 1, so each case can state its expectation as an int.
int sign_of(std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; }

TEST(SemVer, PrecedenceTable) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"2.0.6", "2.0.5", 1},
      {"2.0.5", "2.0.5", 0},
      {"2.0.4", "2.0.5", -1},
      {"2.1.0", "2.0.99", 1},
      {"3.0.0", "2.99.99", 1},
      {"2.0.10", "2.0.9", 1},
      {"v2.0.6", "2.0.5", 1},
      {"2.0.5+build.7", "2.0.5", 0},
      {"2.0.6-beta.1", "2.0.5", 1},
      {"2.0.5-rc.1", "2.0.5", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"18446744073709551615.0.0", "18446744073709551614.0.0", 1},
  };
  for (const auto& c : cases) {
    auto a = parse_semver(c.a);
    auto b = parse_semver(c.b);
    ASSERT_TRUE(a && b) << c.a << " vs " << c.b;
    EXPECT_EQ(sign_of(compare(*a, *b)), c.expected) << c.a << " vs " << c.b;
    // Swapping the operands must flip the sign; for equal rows -0 is still 0.
    EXPECT_EQ(sign_of(compare(*b, *a)), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(SemVer, RejectsWhatIsNotAVersion) {
  // These include leading zeros, an empty or zero-led pre-release, an empty identifier, a number
  // one above the largest one the table accepts, a leading space, a doubled prefix and a non-ASCII
  // identifier.
  for (const char* text : {"", "2", "2.0", "2.0.5.1", "2.0.x", "02.0.5", "2.0.5-", "2.0.5-01", "2.0.5-a..b", "2.0.5+",
                           " 2.0.5", "-1.0.0", "18446744073709551616.0.0", "vv2.0.5", "2.0.5-ä"}) {
    EXPECT_FALSE(parse_semver(text)) << "'" << text << "'";
  }
}

}  // namespace
}  // namespace murvex::shell::updater
