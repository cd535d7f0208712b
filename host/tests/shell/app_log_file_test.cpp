// The application log file: where it may be written, its modes, its rotation, and the line on
// standard error when it may not be written.
#include "shell/app_log_file.hpp"

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "shell/log.hpp"

namespace murvex::shell::log {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t mode_of(const fs::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class AppLog : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("murvex-applog-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_);
    dir_ = base_ / "state" / "com.murvex.client" / "logs";
    // One of the user's private files, which no one else may get the log written into.
    secret_ = base_ / "secret";
    std::ofstream(secret_) << "secret\n";
    fs::permissions(secret_, fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override { fs::remove_all(base_); }

  static void write(const std::shared_ptr<AppLogFile>& file, const std::string& message) {
    spdlog::logger logger("murvex_client_v2_lib", file);
    logger.info(message);
  }

  fs::path base_, dir_, secret_;
};

TEST_F(AppLog, WrittenOwnerOnlyWhateverTheMaskAndRotated) {
  const mode_t old = ::umask(0);
  auto file = AppLogFile::open(dir_, 300);
  ::umask(old);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(dir_.parent_path()), 0700u) << "a missing parent is made 0700 too";
  EXPECT_EQ(mode_of(dir_ / "Murvex.log"), 0600u);
  // Each record is 57 bytes and its message: a record that would take the file past 300 bytes starts
  // a new one, and the file before it is kept as the one rotated file.
  write(*file, "first");
  write(*file, std::string(200, 'x'));
  EXPECT_NE(read_file(dir_ / "Murvex.1.log").find("[murvex_client_v2_lib] [info] first\n"), std::string::npos);
  EXPECT_EQ(read_file(dir_ / "Murvex.log").find("first"), std::string::npos);
  write(*file, "third");
  EXPECT_NE(read_file(dir_ / "Murvex.1.log").find(std::string(200, 'x')), std::string::npos);
  EXPECT_NE(read_file(dir_ / "Murvex.log").find("] third\n"), std::string::npos);
  EXPECT_EQ(mode_of(dir_ / "Murvex.log"), 0600u);
  EXPECT_EQ(mode_of(dir_ / "Murvex.1.log"), 0600u);
  // Emptied meanwhile (the settings clear the logs), the file takes records up to the limit again.
  fs::resize_file(dir_ / "Murvex.log", 0);
  write(*file, std::string(200, 'y'));
  EXPECT_NE(read_file(dir_ / "Murvex.1.log").find(std::string(200, 'x')), std::string::npos);
  EXPECT_NE(read_file(dir_ / "Murvex.log").find(std::string(200, 'y')), std::string::npos);

  // What an earlier version left readable by everyone is restricted.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read | fs::perms::group_exec |
                            fs::perms::others_exec);
  fs::permissions(dir_ / "Murvex.log", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  ASSERT_TRUE(AppLogFile::open(dir_));
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(dir_ / "Murvex.log"), 0600u);
}

// Another user who can write where the log folder is (a shared state folder) prepares it: no log
// file is opened, and the user's own file is never written.
TEST_F(AppLog, RefusedWhereAnotherUserCouldPointItElsewhere) {
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string error_part;
  };
  const Case cases[] = {
      {"folder of another user",
       [&] {
         fs::create_directories(dir_);
         ASSERT_EQ(::chown(dir_.c_str(), kOtherUser, kOtherUser), 0);
       },
       "logs is not a directory of this user"},
      {"folder is a link",
       [&] {
         fs::create_directories(dir_.parent_path());
         fs::create_directory_symlink(base_ / "elsewhere", dir_);
       },
       "logs is not a directory of this user"},
      {"file is a link", [&] { fs::create_directories(dir_), fs::create_symlink(secret_, dir_ / "Murvex.log"); },
       "Murvex.log: Too many levels of symbolic links"},
      {"file is a hard link", [&] { fs::create_directories(dir_), fs::create_hard_link(secret_, dir_ / "Murvex.log"); },
       "Murvex.log is not a file of this user's log alone"},
      {"file of another user",
       [&] {
         fs::create_directories(dir_);
         std::ofstream(dir_ / "Murvex.log") << "";
         ASSERT_EQ(::chown((dir_ / "Murvex.log").c_str(), kOtherUser, kOtherUser), 0);
       },
       "Murvex.log is not a file of this user's log alone"},
      // Opened without waiting for a reader: refused at once.
      {"file is a fifo", [&] { fs::create_directories(dir_), ::mkfifo((dir_ / "Murvex.log").c_str(), 0600); },
       "Murvex.log: No such device or address"},
      {"file is a directory", [&] { fs::create_directories(dir_ / "Murvex.log"); }, "Murvex.log: Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base_ / "state");
    fs::remove_all(base_ / "elsewhere");
    fs::create_directories(base_ / "elsewhere");
    c.plant();
    auto file = AppLogFile::open(dir_);
    ASSERT_FALSE(file);
    EXPECT_NE(file.error().find(c.error_part), std::string::npos) << file.error();
    EXPECT_EQ(read_file(secret_), "secret\n");
    EXPECT_EQ(mode_of(secret_), 0600u);
    EXPECT_TRUE(fs::is_empty(base_ / "elsewhere"));
  }
}

// At start-up, in a folder of another user who planted the file name as a link to one of the user's
// files: one line on standard error says why there is no log file, and nothing is written anywhere.
TEST_F(AppLog, AtStartUpAFolderOfAnotherUserGetsOneLineOnStandardError) {
  fs::create_directories(dir_);
  fs::create_symlink(secret_, dir_ / "Murvex.log");
  ASSERT_EQ(::lchown((dir_ / "Murvex.log").c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chown(dir_.c_str(), kOtherUser, kOtherUser), 0);
  ::testing::internal::CaptureStderr();
  init(false, dir_);
  logger(kLib)->info("not on disk");
  flush();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "log: no log file is written: " + dir_.string() + " is not a directory of this user\n");
  EXPECT_EQ(read_file(secret_), "secret\n");
  EXPECT_EQ(mode_of(dir_), 0755u) << "another user's folder is left as it is";
}

// Once open, the log stays in the folder that was checked, whatever is put at its path later.
TEST_F(AppLog, StaysInTheCheckedFolder) {
  auto file = AppLogFile::open(dir_, 100);
  ASSERT_TRUE(file) << file.error();
  fs::rename(dir_, base_ / "moved");
  fs::create_directories(base_ / "planted");
  fs::create_directory_symlink(base_ / "planted", dir_);
  write(*file, std::string(60, 'a'));
  write(*file, std::string(60, 'b'));  // rotates
  EXPECT_NE(read_file(base_ / "moved" / "Murvex.1.log").find(std::string(60, 'a')), std::string::npos);
  EXPECT_NE(read_file(base_ / "moved" / "Murvex.log").find(std::string(60, 'b')), std::string::npos);
  EXPECT_TRUE(fs::is_empty(base_ / "planted"));
}

}  // namespace
}  // namespace murvex::shell::log
