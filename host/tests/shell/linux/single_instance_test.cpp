#include "shell/linux/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

namespace murvex::shell {
namespace {

namespace fs = std::filesystem;

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("murvex-si-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
    dir_ = base_ / "com.murvex.client";
  }
  void TearDown() override { fs::remove_all(base_); }

  // A second process: exits 0 when a running instance took its message, 1 when it became the primary,
  // 2 on an error.
  int second_process(const std::vector<std::string>& args, const std::string& cwd) {
    pid_t pid = ::fork();
    if (pid == 0) {
      auto r = SingleInstanceGuard::acquire(dir_, args, cwd);
      ::_exit(!r ? 2 : *r ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path base_, dir_;
};

TEST_F(SingleInstance, SecondProcessHandsOverAndExitsZero) {
  auto guard = SingleInstanceGuard::acquire(dir_, {"murvex"}, "/");
  ASSERT_TRUE(guard);
  ASSERT_TRUE(*guard);
  struct stat st{};
  ASSERT_EQ(::stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<std::vector<std::string>, std::string>> calls;
  (*guard)->start([&](std::vector<std::string> args, std::string cwd) {
    std::lock_guard lock(m);
    calls.emplace_back(std::move(args), std::move(cwd));
    cv.notify_all();
  });

  EXPECT_EQ(second_process({"murvex", "--x", "ü"}, "/tmp/somewhere"), 0);
  EXPECT_EQ(second_process({"murvex"}, "/"), 0);
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return calls.size() == 2; }));
  EXPECT_EQ(calls[0].first, (std::vector<std::string>{"murvex", "--x", "ü"}));
  EXPECT_EQ(calls[0].second, "/tmp/somewhere");
  lock.unlock();

  // Once released, the next process becomes the primary itself.
  (*guard)->release();
  EXPECT_FALSE(fs::exists((*guard)->socket_path()));
  EXPECT_EQ(second_process({"murvex"}, "/"), 1);
}

TEST_F(SingleInstance, StaleSocketAndLooseDirectory) {
  // A socket file left by a process that died, in a directory that others could read.
  fs::create_directories(dir_);
  ::chmod(dir_.c_str(), 0755);
  {
    auto first = SingleInstanceGuard::acquire(dir_, {}, "/");
    ASSERT_TRUE(first && *first);
    // Simulate a crash: the listening socket is gone but the file stays.
  }
  auto guard = SingleInstanceGuard::acquire(dir_, {}, "/");
  ASSERT_TRUE(guard);
  EXPECT_TRUE(*guard);
  struct stat st{};
  ASSERT_EQ(::stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SingleInstance, RefusesADirectoryThatIsNotOne) {
  std::ofstream(dir_) << "x";
  EXPECT_FALSE(SingleInstanceGuard::acquire(dir_, {}, "/"));
}

TEST(SingleInstancePeer, OnlyTheSameUser) {
  EXPECT_TRUE(peer_uid_allowed(1000, 1000));
  EXPECT_TRUE(peer_uid_allowed(0, 0));
  EXPECT_FALSE(peer_uid_allowed(0, 1000));
  EXPECT_FALSE(peer_uid_allowed(1001, 1000));
  EXPECT_FALSE(peer_uid_allowed(1000, 0));
}

}  // namespace
}  // namespace murvex::shell
