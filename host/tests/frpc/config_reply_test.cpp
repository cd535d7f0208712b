// How an answer of "/user/tunnel/config" is read: refusal texts and the configuration itself.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "frpc/config_sync.hpp"
#include "frpc_test_support.hpp"
#include "shell/log.hpp"

namespace murvex::frpc {
namespace {

// Each row pairs an HTTP status and body with the expected variant of interpret_config_reply and
// its text. 401 and 403 mean an expired session whatever the body, and other non-200 statuses name
// the status. At 200, a body that parses as a JSON object is refused: integer code 30001 or 30005
// gives an expired session, otherwise its string msg or the generic text. Arrays and unparseable
// bodies are configuration, trimmed of surrounding whitespace.
TEST(ConfigReply, StatusAndBodyTable) {
  struct Case {
    long status;
    std::string body;
    bool is_config;
    std::string text;
  };
  // A service reply that nests far too deeply is refused unread, not taken for a configuration.
  const std::string deep = R"({"code":30005,"extra":)" + std::string(60000, '[') + std::string(60000, ']') + "}";
  // A code of "30005" or 30005.0 is not that integer, so it falls back to msg, or to the generic
  // text when there is none. Text after an object makes the body unparseable, so it is kept as
  // configuration.
  const Case cases[] = {
      {200, deep, false, "拉取配置失败"},
      {401, "whatever", false, "__SESSION_EXPIRED__"},
      {403, "", false, "__SESSION_EXPIRED__"},
      {404, "[common]", false, "拉取配置失败（HTTP 404）"},
      {500, R"({"code":30001})", false, "拉取配置失败（HTTP 500）"},
      {200, " \n\r\n ", false, "后端返回的 frpc 配置为空"},
      {200, R"({"code":30001,"msg":"no key"})", false, "__SESSION_EXPIRED__"},
      {200, R"({"code":30005})", false, "__SESSION_EXPIRED__"},
      {200, R"({"code":"30005"})", false, "拉取配置失败"},
      {200, R"({"code":30005.0})", false, "拉取配置失败"},
      {200, R"({"code":18446744073709551615,"msg":"big"})", false, "big"},
      {200, R"({"code":30002,"msg":""})", false, ""},
      {200, R"({"code":10000,"msg":"ok","data":"[common]"})", false, "ok"},
      {200, R"({"msg":5})", false, "拉取配置失败"},
      {200, "  {\"code\":30005}  \n", false, "__SESSION_EXPIRED__"},
      {200, R"(["a","b"])", true, R"(["a","b"])"},
      {200, "{ not json = 1", true, "{ not json = 1"},
      {200, R"({"code":30005} trailing)", true, R"({"code":30005} trailing)"},
      {200, "\n\n[common]\nserver_addr = \"1.2.3.4\"\n", true, "[common]\nserver_addr = \"1.2.3.4\""},
  };
  for (const auto& c : cases) {
    // The body is cut to 80 bytes in the trace so the deeply nested row stays readable.
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body.substr(0, 80));
    auto r = interpret_config_reply("t", c.status, c.body);
    if (c.is_config) {
      ASSERT_TRUE(std::holds_alternative<ConfigText>(r));
      EXPECT_EQ(std::get<ConfigText>(r).text, c.text);
    } else {
      ASSERT_TRUE(std::holds_alternative<ConfigRefused>(r));
      EXPECT_EQ(std::get<ConfigRefused>(r).text, c.text);
    }
  }
}

TEST(ConfigReply, AServiceMessageCannotForgeLogLines) {
  std::ostringstream captured;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
  sink->set_pattern("[%l] %v");
  shell::log::add_sink(sink);
  interpret_config_reply("t", 200, R"({"code":40000,"msg":"no\n[error] [frpc] forged\r\u001b[2J\u202egpj.exe"})");
  shell::log::remove_sink(sink);
  EXPECT_EQ(captured.str(),
            "[error] [frpc] sync 被后端拒绝 tunnel=t msg=no\\n[error] [frpc] forged\\r\\x1b[2J\\u{202e}gpj.exe\n");
}

// Applying a configuration directly is refused here and must not create the frpc directory under
// the data directory.
TEST(ApplyConfig, AlwaysRefused) {
  test::TunnelTestApp app;
  auto r = frpc_apply_config(app, "t1", "[common]");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "frpc_apply_config 仅在调试构建可用");
  EXPECT_FALSE(std::filesystem::exists(app.data_dir / "frpc"));
}

}  // namespace
}  // namespace murvex::frpc
