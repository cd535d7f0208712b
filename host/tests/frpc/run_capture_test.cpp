// Short runs with a time limit (frpc -v, ping).
#include "frpc/run_capture.hpp"

#include <gtest/gtest.h>

#include "frpc_test_support.hpp"

namespace murvex::test {
namespace {

TEST(RunCapture, CollectsOutputAndKillsOverrunningPrograms) {
  auto runner = shell::make_process_runner();
  auto ok = frpc::run_capture(*runner, "sh", {"-c", "echo one; echo two >&2; printf three; exit 4"},
                              std::chrono::seconds(10));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->out, "one\nthree\n");
  EXPECT_EQ(ok->exit_code, 4);
  EXPECT_FALSE(ok->timed_out);

  const auto t0 = std::chrono::steady_clock::now();
  auto slow = frpc::run_capture(*runner, "sh", {"-c", "echo started; exec sleep 30"}, std::chrono::milliseconds(200));
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));  // killed, not waited out

  EXPECT_FALSE(frpc::run_capture(*runner, "/nonexistent/prog", {}, std::chrono::seconds(1)));

  // A program that writes far more than any answer keeps only the first 64 KiB of it in the host.
  auto flood = frpc::run_capture(*runner, "sh", {"-c", "echo first; head -c 50000000 /dev/zero; exit 3"},
                                 std::chrono::seconds(60));
  ASSERT_TRUE(flood);
  EXPECT_FALSE(flood->timed_out);
  EXPECT_EQ(flood->exit_code, 3);
  EXPECT_EQ(flood->out.rfind("first\n", 0), 0u);
  EXPECT_LE(flood->out.size(), 64u * 1024 + 1);
}

}  // namespace
}  // namespace murvex::test
