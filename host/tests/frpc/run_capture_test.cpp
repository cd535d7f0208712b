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
}

}  // namespace
}  // namespace murvex::test
