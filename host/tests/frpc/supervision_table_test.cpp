// Line classification, proxy names, output splitting and the back-off schedule.
#include <gtest/gtest.h>

#include "frpc/backoff.hpp"
#include "frpc/supervisor.hpp"

namespace murvex::frpc {
namespace {

// One row gives the input line, the expected level, an optional status change and an optional
// proxy result (name, whether it started).
struct LineCase {
  const char* line;
  const char* level;
  std::optional<TunnelStatus> status;
  std::optional<std::pair<std::string, bool>> proxy;
};

TEST(ClassifyLine, Table) {
  using S = TunnelStatus;
  using P = std::pair<std::string, bool>;
  // Rows show the rules. The login phrases set the status whatever the tag. The "[W]" and "[E]"
  // tags win over "success" for the level. "success" beats "start error" in the same line. ANSI
  // colour codes are ignored. The proxy name is the bracket just before the phrase, with spaces
  // trimmed.
  const LineCase cases[] = {
      {"2026-12-13 10:00:00.000 [I] [client/service.go:301] [a1b2] login to server success, get run id [a1b2]", "OK",
       S::Running, std::nullopt},
      {"[E] [client/service.go:301] login to server success", "ERR", S::Running, std::nullopt},
      {"2026-12-13 10:00:00.000 [E] [client/service.go:296] login to the server failed: dial tcp 1.2.3.4:7000: i/o "
       "timeout",
       "ERR", S::Errored, std::nullopt},
      {"[W] [client/control.go:1] connect to server error: EOF", "WARN", S::Errored, std::nullopt},
      {"[I] [proxy/proxy_manager.go:177] [a1b2] [ssh-1] start proxy success", "OK", std::nullopt, P{"ssh-1", true}},
      {"[W] [proxy/proxy_manager.go:180] [a1b2] [web] start error: port already used", "WARN", std::nullopt,
       P{"web", false}},
      {"[W] [x] [p] start proxy success", "WARN", std::nullopt, P{"p", true}},  // [W] before "success"
      {"[I] [both] start proxy success after start error", "OK", std::nullopt, P{"both", true}},
      {"\x1b[1;34m2026-12-13 10:00:00.000 [I] [proxy/proxy_manager.go:177] [a1b2] [db] start proxy success\x1b[0m",
       "OK", std::nullopt, P{"db", true}},
      {"\x1b[1;31m[E] [client/service.go:296] login to the server failed: EOF\x1b[0m", "ERR", S::Errored, std::nullopt},
      {"start proxy success", "OK", std::nullopt, std::nullopt},        // no bracketed name
      {"[ ] start proxy success", "OK", std::nullopt, std::nullopt},    // empty name
      {"name] start proxy success", "OK", std::nullopt, std::nullopt},  // no "[" before "]"
      {"[I] [  spaced name  ]   start error: x", "INFO", std::nullopt, P{"spaced name", false}},
      {"[I] plain line", "INFO", std::nullopt, std::nullopt},
      {"[I] Success with capital", "INFO", std::nullopt, std::nullopt},  // case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto m = classify_line(c.line);
    // Every row checks all three fields, so a row without a status or proxy also asserts that none
    // is reported.
    EXPECT_EQ(m.level, c.level);
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(m.proxy, c.proxy);
  }
}

// Splits on newlines and drops "\r", trailing whitespace (including U+3000) and blank lines. It
// keeps leading spaces and turns an invalid UTF-8 byte into U+FFFD.
TEST(OutputLines, SplitsTrimsAndReplaces) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"one line", {"one line"}},
      {"crlf\r\n", {"crlf"}},
      {"a\nb\n\n  \nc  \t", {"a", "b", "c"}},
      {"  leading kept", {"  leading kept"}},
      {"ideographic space\xE3\x80\x80", {"ideographic space"}},
      {"bad \xFF end", {"bad \xEF\xBF\xBD end"}},
      {"", {}},
      {"\r\n\r\n", {}},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(output_lines(in), want);
  }
}

TEST(Backoff, Schedule) {
  // The delay doubles from 1 second per attempt and is capped at 30. Attempt 5 would give 32, so
  // it becomes 30, and the largest uint32 count still gives 30.
  const std::pair<std::uint32_t, int> cases[] = {{0, 1},  {1, 2},  {2, 4},  {3, 8},
                                                 {4, 16}, {5, 30}, {6, 30}, {4294967295u, 30}};
  for (auto [attempts, secs] : cases) EXPECT_EQ(backoff_delay(attempts).count(), secs) << attempts;
}

}  // namespace
}  // namespace murvex::frpc
