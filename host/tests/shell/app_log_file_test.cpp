// The application log file: where it may be written, its modes, its rotation, and the line on
// standard error when it may not be written.
#include "shell/app_log_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "shell/log.hpp"
#include "support/other_user.hpp"

namespace murvex::shell::log {
namespace {

namespace fs = std::filesystem;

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
    ::chmod(base_.c_str(), 0755);
    state_ = base_ / "state";
    app_ = state_ / "com.murvex.client";
    dir_ = app_ / "logs";
    // One of the user's private files, which no one else may get the log written into.
    secret_ = base_ / "secret";
    std::ofstream(secret_) << "secret\n";
    fs::permissions(secret_, fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override { fs::remove_all(base_); }

  // The folders as a start of the application makes them.
  std::unique_ptr<LogFolders> folders() {
    return std::make_unique<LogFolders>(
        [this] { return Result<LogFolderPlace>(LogFolderPlace{state_, {"com.murvex.client", "logs"}}); });
  }

  static void write(const std::shared_ptr<AppLogFile>& file, const std::string& message) {
    spdlog::logger logger("murvex_client_v2_lib", file);
    logger.info(message);
  }

  fs::path base_, state_, app_, dir_, secret_;
};

TEST_F(AppLog, WrittenOwnerOnlyWhateverTheMaskAndRotated) {
  auto folders = this->folders();
  const mode_t old = ::umask(0);
  auto file = AppLogFile::open(*folders, 300);
  ::umask(old);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(app_), 0700u) << "a missing parent is made 0700 too";
  EXPECT_EQ(mode_of(state_), 0700u);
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
  // Emptied meanwhile (by the user), the file takes records up to the limit again.
  fs::resize_file(dir_ / "Murvex.log", 0);
  write(*file, std::string(200, 'y'));
  EXPECT_NE(read_file(dir_ / "Murvex.1.log").find(std::string(200, 'x')), std::string::npos);
  EXPECT_NE(read_file(dir_ / "Murvex.log").find(std::string(200, 'y')), std::string::npos);

  // What an earlier version left readable by everyone is restricted at the next start.
  for (const auto& p : {app_, dir_}) ::chmod(p.c_str(), 0755);
  ::chmod((dir_ / "Murvex.log").c_str(), 0644);
  ASSERT_TRUE(AppLogFile::open(*this->folders()));
  EXPECT_EQ(mode_of(app_), 0700u);
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(dir_ / "Murvex.log"), 0600u);
}

struct Planted {
  const char* name;
  std::function<void()> plant;
  std::string error_part;
};

// What was planted may be refused; it must never get a record, lose what it holds or change its mode.
void expect_refused_and_untouched(const std::vector<Planted>& cases,
                                  const std::function<Result<std::shared_ptr<AppLogFile>>()>& open,
                                  const fs::path& base, const fs::path& secret) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base / "state");
    fs::remove_all(base / "elsewhere");
    fs::create_directories(base / "state");
    ::chmod((base / "state").c_str(), 0777);  // a state folder others can write to
    fs::create_directories(base / "elsewhere" / "logs");
    ::chmod((base / "elsewhere" / "logs").c_str(), 0755);
    c.plant();
    auto file = open();
    ASSERT_FALSE(file);
    EXPECT_NE(file.error().find(c.error_part), std::string::npos) << file.error();
    EXPECT_EQ(read_file(secret), "secret\n");
    EXPECT_EQ(mode_of(secret), 0600u);
    EXPECT_TRUE(fs::is_empty(base / "elsewhere" / "logs"));
    EXPECT_EQ(mode_of(base / "elsewhere" / "logs"), 0755u) << "a folder of the user's reached through a link";
  }
}

// A link planted on the way to the log file (a state folder others can write to): no log file is
// opened, and no file or folder of the user's is written or changed.
TEST_F(AppLog, RefusedWhereALinkWouldPointItElsewhere) {
  const std::vector<Planted> cases = {
      {"the application's folder is a link", [&] { fs::create_directory_symlink(base_ / "elsewhere", app_); },
       "com.murvex.client is not a directory of this user"},
      {"the log folder is a link",
       [&] {
         fs::create_directories(app_);
         fs::create_directory_symlink(base_ / "elsewhere" / "logs", dir_);
       },
       "logs is not a directory of this user"},
      {"the file is a link", [&] { fs::create_directories(dir_), fs::create_symlink(secret_, dir_ / "Murvex.log"); },
       "Murvex.log: Too many levels of symbolic links"},
      {"the file is a hard link",
       [&] { fs::create_directories(dir_), fs::create_hard_link(secret_, dir_ / "Murvex.log"); },
       "Murvex.log is not a file of this user's log alone"},
      // Opened without waiting for a reader: refused at once.
      {"the file is a fifo", [&] { fs::create_directories(dir_), ::mkfifo((dir_ / "Murvex.log").c_str(), 0600); },
       "Murvex.log: No such device or address"},
      {"the file is a directory", [&] { fs::create_directories(dir_ / "Murvex.log"); }, "Murvex.log: Is a directory"},
  };
  expect_refused_and_untouched(cases, [&] { return AppLogFile::open(*folders()); }, base_, secret_);
}

// Another user prepared the way in a state folder others can write to.
TEST_F(AppLog, RefusedInFoldersAndFilesOfAnotherUser) {
  MURVEX_SKIP_WITHOUT_ANOTHER_USER();
  const std::string app = app_.string(), dir = dir_.string(), log = (dir_ / "Murvex.log").string();
  const std::vector<Planted> cases = {
      {"the application's folder is another user's (open to all)",
       [&] {
         ASSERT_EQ(testing::run_as_other_user(
                       [&] { return ::mkdir(app.c_str(), 0777) == 0 && ::chmod(app.c_str(), 0777) == 0 ? 0 : 1; }),
                   0);
       },
       "com.murvex.client is not a directory of this user"},
      {"the log folder is another user's",
       [&] {
         fs::create_directories(app_);
         ::chmod(app_.c_str(), 0777);
         ASSERT_EQ(testing::run_as_other_user(
                       [&] { return ::mkdir(dir.c_str(), 0777) == 0 && ::chmod(dir.c_str(), 0777) == 0 ? 0 : 1; }),
                   0);
       },
       "logs is not a directory of this user"},
      {"the file is another user's",
       [&] {
         fs::create_directories(dir_);
         ::chmod(dir_.c_str(), 0777);
         ASSERT_EQ(testing::run_as_other_user([&] {
                     const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                     return fd < 0 ? 1 : ::close(fd);
                   }),
                   0);
       },
       "Murvex.log is not a file of this user's log alone"},
  };
  expect_refused_and_untouched(cases, [&] { return AppLogFile::open(*folders()); }, base_, secret_);
}

// At start-up, with the way to the log folder prepared by someone else: one line on standard error
// says why there is no log file, nothing is written anywhere, and the folder reached keeps its mode.
void expect_start_up_without_log_file(const std::unique_ptr<LogFolders>& folders, const fs::path& refused,
                                      const fs::path& kept, const fs::path& base, const fs::path& secret) {
  ::testing::internal::CaptureStderr();
  init(false, folders.get());
  logger(kLib)->info("not on disk");
  flush();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "log: no log file is written: " + refused.string() + " is not a directory of this user\n");
  EXPECT_EQ(read_file(secret), "secret\n");
  EXPECT_EQ(mode_of(kept), 0755u) << "a folder that is not the application's own is left as it is";
  for (const auto& e : fs::recursive_directory_iterator(base))
    EXPECT_FALSE(e.is_regular_file() && read_file(e.path()).find("not on disk") != std::string::npos) << e.path();
}

TEST_F(AppLog, AtStartUpALinkToAFolderOfTheUsersGetsOneLineOnStandardError) {
  // A folder of the user's own, with a logs folder in it that others may read.
  fs::create_directories(base_ / "elsewhere" / "logs");
  ::chmod((base_ / "elsewhere" / "logs").c_str(), 0755);
  fs::create_directories(state_);
  fs::create_directory_symlink(base_ / "elsewhere", app_);
  expect_start_up_without_log_file(folders(), app_, base_ / "elsewhere" / "logs", base_, secret_);
}

TEST_F(AppLog, AtStartUpAFolderOfAnotherUserGetsOneLineOnStandardError) {
  MURVEX_SKIP_WITHOUT_ANOTHER_USER();
  // Its log file names a file of the user's.
  fs::create_directories(app_);
  ::chmod(app_.c_str(), 0777);
  const std::string dir = dir_.string(), log = (dir_ / "Murvex.log").string(), secret = secret_.string();
  ASSERT_EQ(testing::run_as_other_user([&] {
              return ::mkdir(dir.c_str(), 0755) == 0 && ::chmod(dir.c_str(), 0755) == 0 &&
                             ::symlink(secret.c_str(), log.c_str()) == 0
                         ? 0
                         : 1;
            }),
            0);
  expect_start_up_without_log_file(folders(), dir_, dir_, base_, secret_);
}

// Once open, the log stays in the folder that was checked, whatever is put at its path later.
TEST_F(AppLog, StaysInTheCheckedFolder) {
  auto folders = this->folders();
  auto file = AppLogFile::open(*folders, 100);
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
