// autostart.json: file bytes, write counts, damaged files, directory mode.
#include "frpc/autostart_list.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "frpc_test_support.hpp"

namespace murvex::test {
namespace {

// Each test gets a fresh TunnelTestApp. inode() returns 0 when the file is absent, and the tests
// rely on every write replacing the file, so an equal inode means nothing was written.
class AutostartList : public ::testing::Test {
 protected:
  std::filesystem::path file() { return app.data_dir / "autostart.json"; }
  ino_t inode() {
    struct stat st{};
    return ::stat(file().c_str(), &st) == 0 ? st.st_ino : 0;
  }
  TunnelTestApp app;
};

TEST_F(AutostartList, MarksOnceEachAndWritesOnlyChanges) {
  EXPECT_TRUE(frpc::frpc_autostart_list(app)->empty());
  // Unmarking a name that is not listed writes nothing, so the file is not even created.
  ASSERT_TRUE(frpc::frpc_set_autostart(app, "a", false));
  EXPECT_FALSE(std::filesystem::exists(file()));
  ASSERT_TRUE(frpc::frpc_set_autostart(app, "a", true));
  ASSERT_TRUE(frpc::frpc_set_autostart(app, "b", true));
  const ino_t after_b = inode();
  ASSERT_TRUE(frpc::frpc_set_autostart(app, "a", true));  // present: nothing written
  EXPECT_EQ(inode(), after_b);
  EXPECT_EQ(read_file(file()), R"(["a","b"])");
  EXPECT_EQ(*frpc::frpc_autostart_list(app), (std::vector<std::string>{"a", "b"}));
  // The data directory is created with owner-only permissions (0700).
  EXPECT_EQ(std::filesystem::status(app.data_dir).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // No temporary files are left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(app.data_dir), {}), 1);
}

TEST_F(AutostartList, ReadsLeniently) {
  std::filesystem::create_directories(app.data_dir);
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"  \n[\"x\", \"y\"]\n", {"x", "y"}},
      {R"(["a","b","a"])", {"a", "b", "a"}},
      {R"({"a":1})", {}},
      {R"(["a",1])", {}},
      {"null", {}},
      {R"(["a"] trailing)", {}},
      {"[\"\xFF\"]", {}},
      {R"(["中文","e\"q"])", {"中文", "e\"q"}},
  };
  // Damaged content of any kind reads as an empty list rather than an error: a non-array, a
  // non-string element, trailing text or invalid UTF-8. Duplicates are kept as they stand, and
  // surrounding whitespace is allowed.
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(*frpc::frpc_autostart_list(app), want);
  }
}

TEST_F(AutostartList, RemovesEveryOccurrenceAndReplacesDamage) {
  std::filesystem::create_directories(app.data_dir);
  std::ofstream(file()) << "[\"a\", \"b\", \"a\"]\n";
  // Unmarking removes both copies of "a".
  ASSERT_TRUE(frpc::frpc_set_autostart(app, "a", false));
  EXPECT_EQ(read_file(file()), R"(["b"])");
  // A damaged file is replaced, not merged: marking "c" writes just ["c"].
  std::ofstream(file(), std::ios::trunc) << R"(["a",1])";
  ASSERT_TRUE(frpc::frpc_set_autostart(app, "c", true));
  EXPECT_EQ(read_file(file()), R"(["c"])");
  ASSERT_TRUE(frpc::frpc_set_autostart(app, "中文", true));
  EXPECT_EQ(read_file(file()), R"(["c","中文"])");
}

// Eight threads mark distinct names at once and all eight end up listed, so no concurrent
// read-modify-write loses another's entry.
TEST_F(AutostartList, ConcurrentMarksAreAllKept) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { ASSERT_TRUE(frpc::frpc_set_autostart(app, "t" + std::to_string(i), true)); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(frpc::frpc_autostart_list(app)->size(), 8u);
}

TEST_F(AutostartList, UnknownDataDirectory) {
  // With no known data directory, reading gives an empty list but marking fails.
  app.set_dirs_unknown();
  EXPECT_TRUE(frpc::frpc_autostart_list(app)->empty());
  EXPECT_FALSE(frpc::frpc_set_autostart(app, "a", true));
}

}  // namespace
}  // namespace murvex::test
