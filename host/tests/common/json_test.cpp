#include "common/json.hpp"

#include <gtest/gtest.h>

namespace murvex {
namespace {

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(Json, TextReplacesBytesThatAreNotUtf8) {
  // Paths, arguments and system error texts are bytes; none of them may stop an answer or a message.
  Json v = Json::object();
  v["cwd"] = std::string("/tmp/x\xFF\xFE");
  v["args"] = Json::array({std::string("arg-\xFF"), "ü"});
  v["error"] = std::string("cannot open /data/\xC3: No such file");
  EXPECT_EQ(json_text(v),
            "{\"cwd\":\"/tmp/x\xEF\xBF\xBD\xEF\xBF\xBD\",\"args\":[\"arg-\xEF\xBF\xBD\",\"ü\"],"
            "\"error\":\"cannot open /data/\xEF\xBF\xBD: No such file\"}");
  EXPECT_EQ(json_text(Json{{"a", 1}}, 2), "{\n  \"a\": 1\n}");
}

TEST(Json, ParseRefusesNestingBeyondTheLimitWithoutDescending) {
  EXPECT_TRUE(parse_json(nested(kMaxJsonDepth)).has_value());
  for (int depth : {kMaxJsonDepth + 1, 60000}) {
    auto r = parse_json(nested(depth));
    ASSERT_FALSE(r.has_value()) << depth;
    EXPECT_TRUE(r.error().too_deep) << depth;
  }
  // Deep inside an object, as a page payload would carry it.
  auto payload = parse_json(R"({"cmd":"emit","payload":)" + nested(50000) + "}");
  ASSERT_FALSE(payload.has_value());
  EXPECT_TRUE(payload.error().too_deep);

  auto broken = parse_json(R"({"a": tru})");
  ASSERT_FALSE(broken.has_value());
  EXPECT_FALSE(broken.error().too_deep);
  EXPECT_EQ(broken.error().byte, 10u);
  EXPECT_FALSE(parse_json("{} x").has_value()) << "nothing may follow the value";
  EXPECT_EQ(*parse_json(" [1, \"二\"] "), Json::array({1, "二"}));
}

// A number too large for a double is refused like a syntax error, at the byte where it ends, wherever
// it stands; one that only loses precision or underflows is read.
TEST(Json, ParseRefusesNumbersOutOfRangeWithoutThrowing) {
  const std::string in_payload = R"({"cmd":"x","payload":{"deep":)" + nested(20) + R"(,"limit":1e999}})";
  const std::pair<std::string, std::size_t> refused[] = {
      {"1e999", 5},
      {"-1e999", 6},
      {R"({"a":[1,{"b":1E+400}]})", 19},
      {"[" + std::string(400, '9') + "]", 401},
      {in_payload, in_payload.size() - 2},
  };
  for (const auto& [text, byte] : refused) {
    SCOPED_TRACE(text.substr(0, 60));
    auto r = parse_json(text);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().out_of_range);
    EXPECT_FALSE(r.error().too_deep);
    EXPECT_EQ(r.error().byte, byte);
  }
  // Too deep and out of range at once: the depth is what is reported.
  auto deep = parse_json(std::string(kMaxJsonDepth + 1, '[') + "1e999" + std::string(kMaxJsonDepth + 1, ']'));
  ASSERT_FALSE(deep.has_value());
  EXPECT_TRUE(deep.error().too_deep);

  EXPECT_EQ(*parse_json("[1e-999, 1e308, 18446744073709551616]"), Json::array({0.0, 1e308, 18446744073709551616.0}));
}

TEST(Json, ParseHandsEventsToTheInnerCallback) {
  int keys = 0;
  auto r = parse_json(R"({"a":{"b":1},"c":2})", [&](int depth, Json::parse_event_t event, Json&) {
    if (event == Json::parse_event_t::key && depth == 1) ++keys;
    return true;
  });
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(keys, 2);
}

}  // namespace
}  // namespace murvex
