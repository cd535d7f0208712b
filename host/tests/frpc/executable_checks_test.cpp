// frpc_available and frpc_version against small scripts placed as "frpc".
#include "frpc/executable_checks.hpp"

#include <gtest/gtest.h>

#include "frpc_test_support.hpp"

namespace murvex::test {
namespace {

TEST(VersionOutput, Parsing) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"v0.71.0\n", "0.71.0"},
      {"vv0.71.0\n", "0.71.0"},
      {"  0.71.0 \r\n", "0.71.0"},
      {"0.71.0\xE3\x80\x80", "0.71.0"},
      {"   \n", std::nullopt},
      {"v", std::nullopt},
      {"vvv\n", std::nullopt},
      {std::string(32, '1'), std::string(32, '1')},
      {"v" + std::string(33, '1'), std::nullopt},
  };
  for (const auto& [out, want] : cases) {
    SCOPED_TRACE(out);
    EXPECT_EQ(frpc::parse_version_output(out), want);
  }
}

class Checks : public ::testing::Test {
 protected:
  Checks() : dir(app.root / "bin"), runner(dir) {
    std::filesystem::create_directories(dir);
    app.runner = &runner;
  }
  // A child's end reaches the runner on its reader thread, after the check has its answer.
  ~Checks() override { runner.wait_all_ended(); }
  std::filesystem::path frpc() { return dir / "frpc"; }
  void script(const std::string& body, std::filesystem::perms perms = std::filesystem::perms(0755)) {
    std::filesystem::remove_all(frpc());
    std::ofstream(frpc()) << "#!/bin/sh\necho run >> \"$(dirname \"$0\")/runs\"\n" << body << "\n";
    std::filesystem::permissions(frpc(), perms);
  }
  int runs() {
    auto text = read_file(dir / "runs");
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  TunnelTestApp app;
  std::filesystem::path dir;
  BinDirRunner runner;
};

TEST_F(Checks, Availability) {
  EXPECT_EQ(*frpc::frpc_available(app), false);  // missing
  std::filesystem::create_directory(frpc());
  EXPECT_EQ(*frpc::frpc_available(app), false);  // a directory
  std::filesystem::remove(frpc());
  std::filesystem::create_symlink(dir / "gone", frpc());
  EXPECT_EQ(*frpc::frpc_available(app), false);  // dangling link
  script("exit 0", std::filesystem::perms(0644));
  EXPECT_EQ(*frpc::frpc_available(app), false);  // no execute bit
  script("exit 0", std::filesystem::perms(0641));
  EXPECT_EQ(*frpc::frpc_available(app), true);  // others' bit alone
}

// One test, since the version is cached for the life of the process once read.
TEST_F(Checks, VersionIsReadUntilFirstSuccessThenCached) {
  const Json unknown = {{"expected", "0.71.0"}, {"actual", nullptr}};
  script("exit 0", std::filesystem::perms(0644));
  EXPECT_EQ(*frpc::frpc_version(app), unknown);  // not executable: not run
  EXPECT_EQ(runs(), 0);
  script("printf 'v0.71.0\\n'; exit 1");
  EXPECT_EQ(*frpc::frpc_version(app), unknown);
  script("printf '%s\\n' " + std::string(33, '9'));
  EXPECT_EQ(*frpc::frpc_version(app), unknown);
  script("kill -9 $$");
  EXPECT_EQ(*frpc::frpc_version(app), unknown);
  script("printf '  v\\n'");
  EXPECT_EQ(*frpc::frpc_version(app), unknown);
  EXPECT_EQ(runs(), 4);
  script("printf 'vv0.70.1\\n'");
  EXPECT_EQ(frpc::frpc_version(app)->dump(), R"({"expected":"0.71.0","actual":"0.70.1"})");
  std::filesystem::remove(frpc());
  EXPECT_EQ((*frpc::frpc_version(app))["actual"], "0.70.1");
  EXPECT_EQ(*frpc::frpc_available(app), false);
}

}  // namespace
}  // namespace murvex::test
