#include "shell/linux/single_instance.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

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
  // 2 on an error, 3 when an instance held the socket without answering.
  int second_process(const std::vector<std::string>& args, const std::string& cwd) {
    pid_t pid = ::fork();
    if (pid == 0) {
      auto r = SingleInstanceGuard::acquire(dir_, args, cwd);
      if (!r) ::_exit(2);
      switch (r->role) {
        case InstanceClaim::Role::HandedOver:
          ::_exit(0);
        case InstanceClaim::Role::Primary:
          ::_exit(1);
        case InstanceClaim::Role::Unanswered:
          ::_exit(3);
      }
      ::_exit(4);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path base_, dir_;
};

TEST_F(SingleInstance, SecondProcessHandsOverAndExitsZero) {
  auto claim = SingleInstanceGuard::acquire(dir_, {"murvex"}, "/");
  ASSERT_TRUE(claim);
  ASSERT_EQ(claim->role, InstanceClaim::Role::Primary);
  auto& guard = claim->guard;
  struct stat st{};
  ASSERT_EQ(::stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<std::vector<std::string>, std::string>> calls;
  guard->start([&](std::vector<std::string> args, std::string cwd) {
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
  guard->release();
  EXPECT_FALSE(fs::exists(guard->socket_path()));
  EXPECT_EQ(second_process({"murvex"}, "/"), 1);
}

TEST_F(SingleInstance, StaleSocketAndLooseDirectory) {
  // A socket file left by a process that died, in a directory that others could read.
  fs::create_directories(dir_);
  ::chmod(dir_.c_str(), 0755);
  {
    auto first = SingleInstanceGuard::acquire(dir_, {}, "/");
    ASSERT_TRUE(first && first->guard);
    // Simulate a crash: the listening socket is gone but the file stays.
  }
  auto guard = SingleInstanceGuard::acquire(dir_, {}, "/");
  ASSERT_TRUE(guard);
  EXPECT_EQ(guard->role, InstanceClaim::Role::Primary);
  struct stat st{};
  ASSERT_EQ(::stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SingleInstance, RefusesADirectoryThatIsNotOne) {
  std::ofstream(dir_) << "x";
  EXPECT_FALSE(SingleInstanceGuard::acquire(dir_, {}, "/"));
}

// A primary guard that records what later launches deliver.
class Primary {
 public:
  explicit Primary(const fs::path& dir) {
    auto claim = SingleInstanceGuard::acquire(dir, {"murvex"}, "/");
    if (!claim || claim->role != InstanceClaim::Role::Primary) throw std::runtime_error("no primary guard");
    guard_ = std::move(claim->guard);
    guard_->start([this](std::vector<std::string> args, std::string cwd) {
      std::lock_guard lock(m_);
      calls_.emplace_back(std::move(args), std::move(cwd));
      cv_.notify_all();
    });
  }
  std::vector<std::pair<std::vector<std::string>, std::string>> wait_calls(std::size_t n) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::seconds(5), [&] { return calls_.size() >= n; });
    return calls_;
  }
  const fs::path& socket_path() const { return guard_->socket_path(); }

 private:
  std::unique_ptr<SingleInstanceGuard> guard_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::pair<std::vector<std::string>, std::string>> calls_;
};

int connect_unix(const fs::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the peer closed the connection within the time (reads until the end of the stream).
bool closed_within(int fd, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  char buf[64];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    if (::recv(fd, buf, sizeof buf, 0) <= 0) return true;
  }
  return false;
}

TEST_F(SingleInstance, BytesThatAreNotUtf8NeverStopALaunch) {
  // A working directory and an argument as the shell hands them over, with bytes that are not UTF-8.
  Primary primary(dir_);
  EXPECT_EQ(second_process({"murvex", "arg-\xFF"}, "/tmp/x\xFF\xFE"), 0);
  auto calls = primary.wait_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, (std::vector<std::string>{"murvex", "arg-\xEF\xBF\xBD"}));
  EXPECT_EQ(calls[0].second, "/tmp/x\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(SingleInstance, SilentInstanceEndsTheLaunch) {
  // Something listens on the socket and accepts, but never reads or acknowledges.
  ASSERT_EQ(::mkdir(dir_.c_str(), 0700), 0);
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, (dir_ / "instance.sock").c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  int accepted = -1;
  std::thread acceptor([&] { accepted = ::accept(listener, nullptr, nullptr); });
  // Not a second full instance (which would clean up the first one's tunnels), and no error either.
  EXPECT_EQ(second_process({"murvex"}, "/"), 3);
  acceptor.join();
  ::close(accepted);
  ::close(listener);
}

TEST_F(SingleInstance, ASlowClientHoldsUpNoLaunchAndIsCutOff) {
  Primary primary(dir_);
  // A client of the same user that trickles its message one byte at a time and never finishes.
  int slow = connect_unix(primary.socket_path());
  ASSERT_GE(slow, 0);
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop) {
      ::send(slow, "{", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  // The same process cannot have a second connection served meanwhile: it is closed at once.
  int again = connect_unix(primary.socket_path());
  ASSERT_GE(again, 0);
  EXPECT_TRUE(closed_within(again, std::chrono::seconds(1)));
  ::close(again);

  // A real second launch is served at once beside it.
  EXPECT_EQ(second_process({"murvex", "--later"}, "/"), 0);
  EXPECT_EQ(primary.wait_calls(1).size(), 1u);
  // The trickling client's time runs out: its connection is closed without an acknowledgement.
  EXPECT_TRUE(closed_within(slow, std::chrono::seconds(5)));
  stop = true;
  trickle.join();
  ::close(slow);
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
