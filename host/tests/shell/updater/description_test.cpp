/*
 * Checks parse_description, which takes the update document's text, a platform key and the running
 * version. It yields an error text for a broken document, an empty optional when there is nothing
 * newer for that platform, and otherwise an offer with the document's fields. The helpers build
 * documents, and the three tests cover the offered, not-offered and refused cases.
 */
#include "shell/updater/description.hpp"

#include <gtest/gtest.h>

#include "common/json.hpp"
#include "updater_fixtures.hpp"

namespace murvex::shell::updater {
namespace {

// The signature travels as base64; the offer carries the decoded text, as the first test checks.
const std::string kSig = testing::b64("untrusted comment: x\nRUR...\ntrusted comment: t\nAAAA\n");

std::string description(const std::string& version, const Json& platforms, const Json& extra = Json::object()) {
  Json doc = {
      {"version", version}, {"notes", "- fixes"}, {"pub_date", "2026-12-01T00:00:00Z"}, {"platforms", platforms}};
  // Keys in extra replace or add top-level keys of the document.
  doc.update(extra);
  return doc.dump();
}

Json linux_entry(const std::string& url, const std::string& sig = kSig) {
  return {{"linux-x86_64", {{"signature", sig}, {"url", url}}}};
}

TEST(UpdateDescription, NewerVersionForThisPlatformIsOffered) {
  // The leading "v" is accepted, and the offer reports the version without it.
  auto offer = parse_description(description("v2.1.0", linux_entry("https://u.example/a.tar.gz")), kPlatform, "2.0.5");
  ASSERT_TRUE(offer) << offer.error();
  ASSERT_TRUE(offer->has_value());
  EXPECT_EQ((*offer)->version, "2.1.0");
  EXPECT_EQ((*offer)->notes, "- fixes");
  EXPECT_EQ((*offer)->pub_date, "2026-12-01T00:00:00Z");
  EXPECT_EQ((*offer)->url, "https://u.example/a.tar.gz");
  EXPECT_EQ((*offer)->signature, "untrusted comment: x\nRUR...\ntrusted comment: t\nAAAA\n");

  // An empty notes string counts as no notes, and a missing pub_date as none.
  auto bare = parse_description(
      Json({{"version", "2.0.6"}, {"notes", ""}, {"platforms", linux_entry("https://u.example/a")}}).dump(), kPlatform,
      "2.0.5");
  ASSERT_TRUE(bare && bare->has_value());
  EXPECT_FALSE((*bare)->notes);
  EXPECT_FALSE((*bare)->pub_date);
}

// Parsing succeeds here, but there is no offer; a pre-release of 2.0.5 ranks below 2.0.5, so it is
// not newer.
TEST(UpdateDescription, NoUpdateWhenNotNewerOrNotForThisPlatform) {
  struct Case {
    std::string body;
    const char* why;
  } cases[] = {
      {description("2.0.5", linux_entry("https://u.example/a")), "equal version"},
      {description("2.0.4", linux_entry("https://u.example/a")), "older version"},
      {description("2.0.5-rc.1", linux_entry("https://u.example/a")), "pre-release of the running version"},
      {description("9.0.0", {{"darwin-aarch64", {{"signature", kSig}, {"url", "https://u.example/a"}}}}),
       "no entry for linux-x86_64"},
      {description("9.0.0", Json::object()), "empty platform list"},
  };
  for (const auto& c : cases) {
    auto offer = parse_description(c.body, kPlatform, "2.0.5");
    ASSERT_TRUE(offer) << c.why << ": " << offer.error();
    EXPECT_FALSE(offer->has_value()) << c.why;
  }
}

// Each case must fail with exactly this text. It covers unparsable text, a document that is not an
// object, a missing or invalid version, a missing platform list, an address that is not https or
// has no host, a signature that is not base64, and an entry without a signature.
TEST(UpdateDescription, RefusesBrokenDescriptionsAndInsecureAddresses) {
  struct Case {
    std::string body;
    const char* expected;
  } cases[] = {
      {"{\"version\": \"9.9.9\", \"platforms\": {", "更新描述无法解析"},
      {"[1, 2]", "更新描述无法解析"},
      {Json({{"platforms", linux_entry("https://u.example/a")}}).dump(), "更新描述缺少版本号"},
      {description("latest", linux_entry("https://u.example/a")), "更新描述的版本号无效：latest"},
      {Json({{"version", "9.0.0"}}).dump(), "更新描述缺少平台列表"},
      {description("9.0.0", linux_entry("http://u.example/a.tar.gz")),
       "更新地址必须使用 https：http://u.example/a.tar.gz"},
      {description("9.0.0", linux_entry("file:///tmp/a.tar.gz")), "更新地址必须使用 https：file:///tmp/a.tar.gz"},
      {description("9.0.0", linux_entry("https:///a.tar.gz")), "更新地址必须使用 https：https:///a.tar.gz"},
      {description("9.0.0", linux_entry("https://u.example/a", "not base64!")), "更新签名不是有效的 base64"},
      {description("9.0.0", {{"linux-x86_64", {{"url", "https://u.example/a"}}}}), "更新描述的平台条目缺少地址或签名"},
  };
  for (const auto& c : cases) {
    auto offer = parse_description(c.body, kPlatform, "2.0.5");
    // The ASSERT stops the test at the first body that parses, naming that body.
    ASSERT_FALSE(offer) << c.body;
    EXPECT_EQ(offer.error(), c.expected);
  }
}

}  // namespace
}  // namespace murvex::shell::updater
