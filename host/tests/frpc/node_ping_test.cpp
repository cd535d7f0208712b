// node_ping: output parsing, host checks, and how ping is run.
#include "frpc/node_ping.hpp"

#include <gtest/gtest.h>

#include "frpc_test_support.hpp"

namespace murvex::test {
namespace {

TEST(PingOutput, Parsing) {
  const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
      {"64 bytes from 1.2.3.4: icmp_seq=1 ttl=64 time=23.456 ms", 23},
      {"time=0.5 ms", 1},
      {"time=2.5 ms", 3},
      {"time=0.4 ms", 0},
      {"time<1 ms", 1},
      {"time=  7 ms", 7},
      {"来自 1.2.3.4 的回复: 字节=32 时间=12ms TTL=53", 12},
      {"时间<1ms", 1},
      {"time=abc then 时间=9ms and time=5", 9},  // only the first "time=" is looked at
      {"time=1.2.3 ms", std::nullopt},
      {"time=. ms", std::nullopt},
      {"time=99999999999 ms", 4294967295u},
      {"Request timeout for icmp_seq 0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [out, want] : cases) {
    SCOPED_TRACE(out);
    EXPECT_EQ(frpc::parse_ping_output(out), want);
  }
}

TEST(PingHost, Validation) {
  for (const char* ok : {"node1.example.com", "10.0.0.1", "2001:db8::1", "a_b-c", "X"})
    EXPECT_TRUE(frpc::valid_ping_host(ok)) << ok;
  for (const char* bad : {"", "-c", "-W1", "a b", "a;b", "a/b", "a%eth0", "节点", "$(id)", "a\nb"})
    EXPECT_FALSE(frpc::valid_ping_host(bad)) << bad;
}

// A "ping" on the search path that records its arguments and prints a reply.
class NodePing : public ::testing::Test {
 protected:
  NodePing() {
    auto bin = app.root / "path";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "ping") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (app.root / "args").string()
                                << "\"\necho '64 bytes from x: icmp_seq=1 ttl=64 time=0.041 ms'\nexit 1\n";
    std::filesystem::permissions(bin / "ping", std::filesystem::perms(0755));
    old_path = std::getenv("PATH");
    ::setenv("PATH", bin.c_str(), 1);
  }
  ~NodePing() override { ::setenv("PATH", old_path.c_str(), 1); }
  TunnelTestApp app;
  std::string old_path;
};

TEST_F(NodePing, RunsPingOnceWithTheHostAsItsOwnArgument) {
  EXPECT_EQ(*frpc::node_ping(app, "node-1.example.com"), 0);  // a reply counts whatever the exit status
  EXPECT_EQ(read_file(app.root / "args"), "-c\n1\n-W\n1\nnode-1.example.com\n");
  std::filesystem::remove(app.root / "args");
  EXPECT_EQ(*frpc::node_ping(app, "-f"), nullptr);
  EXPECT_EQ(*frpc::node_ping(app, "a;touch x"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(app.root / "args"));  // never ran
  ::setenv("PATH", (app.root / "empty").c_str(), 1);
  EXPECT_EQ(*frpc::node_ping(app, "localhost"), nullptr);  // no ping at all
}

}  // namespace
}  // namespace murvex::test
