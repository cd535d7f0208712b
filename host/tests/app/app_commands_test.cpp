/*
 * Tests the application's log and autostart commands against a fake application. LogFilesTest lays
 * out a log folder holding files of varied names, kinds and depths, plus a link to a file outside
 * the folder. It then checks that log_usage sums sizes per group and that clear_app_logs truncates
 * only regular app logs. Other tests cover a missing or unknown log folder, opening the folder
 * through the fake opener, and autostart errors.
 */
#include "app/app_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/fake_app.hpp"

namespace murvex::app {
namespace {
namespace fs = std::filesystem;

void write(const fs::path& p, size_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

class LogFilesTest : public ::testing::Test {
 protected:
  // The fixture needs a known log folder, since it dereferences app_log_dir(). Every file below is
  // laid out under that folder, except one file at the fake's root.
  LogFilesTest() : logs(*app.app_log_dir()) {
    write(logs / "Murvex.log", 100);
    write(logs / "Murvex.1.log", 20);
    write(logs / "notes.login", 3);  // contains ".log": counts
    write(logs / "app.LOG", 1000);   // capitals: not a log file
    write(logs / "readme.txt", 1000);
    write(logs / "tunnels" / "a.log", 7);
    write(logs / "tunnels" / "deep" / "b.bin", 5);  // any name, any depth
    write(app.root / "outside.log", 4000);
    fs::create_symlink(app.root / "outside.log", logs / "link.log");
    ::mkfifo((logs / "pipe.log").c_str(), 0600);
  }
  testing::FakeApp app;
  fs::path logs;
};

TEST_F(LogFilesTest, UsageCountsTunnelTreeAndAppLogFilesOnly) {
  // Worked sums: the tunnels subtree gives 7 + 5 = 12, whatever the file names. Top-level app logs
  // give 100 + 20 + 3 = 123, which leaves out app.LOG, readme.txt, the link to the 4000-byte
  // outside file and the FIFO.
  EXPECT_EQ(log_usage(app)->dump(), R"({"tunnels":12,"app":123})");
}

TEST_F(LogFilesTest, ClearEmptiesAppLogsInPlaceAndLeavesEverythingElse) {
  ASSERT_EQ(*clear_app_logs(app), nullptr);  // would hang here if the FIFO were opened blocking
  EXPECT_EQ(fs::file_size(logs / "Murvex.log"), 0u);
  EXPECT_EQ(fs::file_size(logs / "notes.login"), 0u);
  EXPECT_EQ(fs::file_size(logs / "app.LOG"), 1000u);
  EXPECT_EQ(fs::file_size(logs / "tunnels" / "a.log"), 7u);
  EXPECT_EQ(fs::file_size(app.root / "outside.log"), 4000u) << "a link is never followed";
  EXPECT_TRUE(fs::is_symlink(logs / "link.log"));
  EXPECT_TRUE(fs::is_fifo(logs / "pipe.log"));
}

TEST(LogUsage, NoLogFolderAnswersZeros) {
  testing::FakeApp app;
  EXPECT_EQ(log_usage(app)->dump(), R"({"tunnels":0,"app":0})");
  // With the folder unknown, usage still answers zeros, while both clearing and opening fail.
  app.log_dir_unknown = true;
  EXPECT_EQ(log_usage(app)->dump(), R"({"tunnels":0,"app":0})");
  EXPECT_FALSE(clear_app_logs(app));
  EXPECT_FALSE(open_log_dir(app));
}

TEST(OpenLogDir, CreatesTheFolderThenOpensIt) {
  testing::FakeApp app;
  ASSERT_TRUE(open_log_dir(app));
  EXPECT_TRUE(fs::is_directory(*app.app_log_dir()));
  ASSERT_EQ(app.opener_fake.opened.size(), 1u);
  EXPECT_EQ(app.opener_fake.opened[0], app.app_log_dir()->string());
  app.opener_fake.error = "no handler";
  EXPECT_EQ(open_log_dir(app).error(), "no handler");
}

TEST(Autostart, QueryFailureReadsFalseAndSetPassesErrors) {
  testing::FakeApp app;
  ASSERT_TRUE(app_autostart_set(app, true));
  EXPECT_EQ(*app_autostart_get(app), true);
  app.autostart_fake.error = "cannot write entry";
  // A failing query reads as false rather than as an error; only the setter passes the fake's
  // error text through.
  EXPECT_EQ(*app_autostart_get(app), false);
  EXPECT_EQ(app_autostart_set(app, false).error(), "cannot write entry");
}

}  // namespace
}  // namespace murvex::app
