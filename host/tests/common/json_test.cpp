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
